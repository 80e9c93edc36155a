// Image files are outside input (reference images, snapshots to view): any
// bytes, read as each of the four formats, must end in pixels or an error
// code, never an abort or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/imaging/KV_ImgSource.h"

namespace {

using DimsFn = bool (trv::KV_ImgSource::*)(trv::ImgSrc*, int32_t&, int32_t&, int32_t&);
using ReadFn = std::optional<std::vector<uint8_t>> (trv::KV_ImgSource::*)(trv::ImgSrc*, int32_t&, int32_t&, int32_t);

void ReadAs(trv::KV_ImgSource& img, const uint8_t* data, size_t size, DimsFn dims, ReadFn read, int32_t bits)
{
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!stream)
        return;
    std::unique_ptr<trv::ImgSrc> src = trv::ImgSrc::FromStream(stream);
    int32_t w = 0, h = 0, depth = 0;
    if (!(img.*dims)(src.get(), w, h, depth) || !img.Seek(src.get(), 0))
        return;
    int32_t rw = 0, rh = 0;
    const std::optional<std::vector<uint8_t>> pixels = (img.*read)(src.get(), rw, rh, bits);
    if (pixels && pixels->size() != static_cast<size_t>(rw) * rh * (bits / 8))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static trv::KV_ImgSource img;
    if (size == 0)
        return 0;
    using K = trv::KV_ImgSource;
    ReadAs(img, data, size, &K::GetPNGDims, &K::ReadPNG, 24);
    ReadAs(img, data, size, &K::GetPNGDims, &K::ReadPNG, 48);
    ReadAs(img, data, size, &K::GetPNMDims, &K::ReadPNM, 24);
    ReadAs(img, data, size, &K::GetPNMDims, &K::ReadPNM, 48);
    ReadAs(img, data, size, &K::GetBMPDims, &K::ReadBMP, 24);
    ReadAs(img, data, size, &K::GetJPGDims, &K::ReadJPG, 24);
    return 0;
}
