// Image files to load are outside input: whatever bytes a file holds, read as
// any of the five formats, the loader ends in a snapshot whose data matches
// its size or in an error text, never an abort or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "console/loader/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static trv::KV_ImgSource imaging;
    if (size < 2)
        return 0;
    // The first byte picks the reader, the rest is the file.
    const auto kind = static_cast<trv::console::ImageFileKind>(data[0] % 5);
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
    if (!stream)
        return 0;
    std::unique_ptr<trv::ImgSrc> src = trv::ImgSrc::FromStream(stream);
    trv::SnapshotDescriptor snapshot;
    const auto failure = trv::console::DecodeImage(imaging, *src, kind, snapshot);
    if (failure) {
        if (failure->text.empty() || !snapshot.pixels.empty())
            __builtin_trap();
        return 0;
    }
    const std::size_t expected =
        static_cast<std::size_t>(snapshot.width) * static_cast<std::size_t>(snapshot.height) * (snapshot.deep ? 6 : 3);
    if (snapshot.width < 1 || snapshot.height < 1 || snapshot.pixels.size() != expected)
        __builtin_trap();
    return 0;
}
