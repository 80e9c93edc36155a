// Media types as a producer hands them to the frame source's stream
// configuration, then a connection and sample copies into samples of any
// size: nothing may be refused wrongly, and no copy may leave the sample.
#include "filter/core/CVCamStream.h"
#include "filter/core/PinProperties.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace trv::filter;

class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(byte()) << (8 * i);
        return v;
    }
    void bytes(uint8_t* out, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = byte();
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A few choices steer towards types the pin accepts, the rest is raw bytes.
MediaType ReadType(Input& in)
{
    MediaType t = DefaultMediaType();
    const uint8_t choice = in.byte();
    if (choice & 1)
        t.subtype = MEDIASUBTYPE_RGB24;
    if (choice & 2)
        t.cbFormat = in.u32();
    uint8_t format[kVideoInfoHeaderSize];
    in.bytes(format, sizeof format);
    t.format = ParseVideoInfoHeader(format);
    if (choice & 4) {
        // Plausible small sizes with a matching image size.
        t.format.bmiHeader.biWidth = static_cast<int32_t>(in.byte()) - 8;
        t.format.bmiHeader.biHeight = static_cast<int32_t>(in.byte()) - 8;
        t.format.bmiHeader.biBitCount = 32;
        t.format.bmiHeader.biCompression = BI_RGB;
        t.format.bmiHeader.biSizeImage = BitmapSize(t.format.bmiHeader) + (in.byte() & 15);
        t.format.AvgTimePerFrame = 166666;
    }
    return t;
}

class Grant final : public SampleAllocator {
public:
    explicit Grant(int32_t shortBy) : shortBy_(shortBy) {}
    HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) override
    {
        *actual = request;
        actual->cbBuffer -= shortBy_;
        return S_OK;
    }

private:
    int32_t shortBy_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Input in(data, size);
    CVCamStream pin;
    const MediaType type = ReadType(in);
    const HRESULT hr = pin.SetFormat(type);
    if ((hr == S_OK) != IsStreamableType(type))
        __builtin_trap();

    MediaType current;
    pin.GetMediaType(0, &current);
    const uint64_t pixels = static_cast<uint64_t>(current.format.bmiHeader.biWidth) *
                            static_cast<uint64_t>(current.format.bmiHeader.biHeight);
    // Small frames reach every branch of the copies; large ones only cost
    // time per input.
    if (pixels <= (1u << 14) && pin.SetMediaType(current) == S_OK) {
        Grant grant(static_cast<int32_t>(in.byte() & 3));
        AllocatorProperties request;
        pin.DecideBufferSize(grant, &request);
        pin.SetVideoFlip(in.byte() & 1);
        const std::size_t sampleBytes = in.u32() % (static_cast<std::size_t>(pixels) * 4 + 64);
        std::vector<uint8_t> sample(sampleBytes);
        pin.FillBuffer(sample.data(), sample.size(), nullptr, nullptr);
        if (uint32_t* back = pin.GetVideoPtr())
            back[0] = 1;
        pin.SwapVideoPtr();
        pin.FillBuffer(sample.data(), sample.size(), nullptr, nullptr);
    }

    uint8_t guid[16];
    in.bytes(guid, sizeof guid);
    Guid set = AMPROPSETID_Pin;
    if (guid[0] & 1)
        std::memcpy(&set.data1, guid + 1, 4);
    std::vector<uint8_t> out(in.byte() % 40);
    uint32_t returned = 0;
    PinCategoryGet(set, in.byte() % 2, out.empty() ? nullptr : out.data(), static_cast<uint32_t>(out.size()),
                   &returned);
    return 0;
}
