#include "filter/core/MediaTypes.h"

#include <cstdlib>
#include <cstring>

namespace trv::filter {

namespace {

class Writer {
public:
    explicit Writer(uint8_t* p) : p_(p) {}
    void u16(uint16_t v) { put(v, 2); }
    void u32(uint32_t v) { put(v, 4); }
    void i32(int32_t v) { put(static_cast<uint32_t>(v), 4); }
    void i64(int64_t v) { put(static_cast<uint64_t>(v), 8); }
    void rect(const Rect& r)
    {
        i32(r.left);
        i32(r.top);
        i32(r.right);
        i32(r.bottom);
    }

private:
    void put(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            *p_++ = static_cast<uint8_t>(v >> (8 * i));
    }
    uint8_t* p_;
};

class Reader {
public:
    explicit Reader(const uint8_t* p) : p_(p) {}
    uint16_t u16() { return static_cast<uint16_t>(get(2)); }
    uint32_t u32() { return static_cast<uint32_t>(get(4)); }
    int32_t i32() { return static_cast<int32_t>(get(4)); }
    int64_t i64() { return static_cast<int64_t>(get(8)); }
    Rect rect()
    {
        Rect r;
        r.left = i32();
        r.top = i32();
        r.right = i32();
        r.bottom = i32();
        return r;
    }

private:
    uint64_t get(int bytes)
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(*p_++) << (8 * i);
        return v;
    }
    const uint8_t* p_;
};

}  // namespace

std::array<uint8_t, kVideoInfoHeaderSize> SerializeVideoInfoHeader(const VideoInfoHeader& vih)
{
    std::array<uint8_t, kVideoInfoHeaderSize> out{};
    Writer w(out.data());
    w.rect(vih.rcSource);
    w.rect(vih.rcTarget);
    w.u32(vih.dwBitRate);
    w.u32(vih.dwBitErrorRate);
    w.i64(vih.AvgTimePerFrame);
    const BitmapInfoHeader& b = vih.bmiHeader;
    w.u32(b.biSize);
    w.i32(b.biWidth);
    w.i32(b.biHeight);
    w.u16(b.biPlanes);
    w.u16(b.biBitCount);
    w.u32(b.biCompression);
    w.u32(b.biSizeImage);
    w.i32(b.biXPelsPerMeter);
    w.i32(b.biYPelsPerMeter);
    w.u32(b.biClrUsed);
    w.u32(b.biClrImportant);
    return out;
}

VideoInfoHeader ParseVideoInfoHeader(const uint8_t* bytes)
{
    Reader r(bytes);
    VideoInfoHeader vih;
    vih.rcSource = r.rect();
    vih.rcTarget = r.rect();
    vih.dwBitRate = r.u32();
    vih.dwBitErrorRate = r.u32();
    vih.AvgTimePerFrame = r.i64();
    BitmapInfoHeader& b = vih.bmiHeader;
    b.biSize = r.u32();
    b.biWidth = r.i32();
    b.biHeight = r.i32();
    b.biPlanes = r.u16();
    b.biBitCount = r.u16();
    b.biCompression = r.u32();
    b.biSizeImage = r.u32();
    b.biXPelsPerMeter = r.i32();
    b.biYPelsPerMeter = r.i32();
    b.biClrUsed = r.u32();
    b.biClrImportant = r.u32();
    return vih;
}

uint32_t BitmapSize(const BitmapInfoHeader& header)
{
    const uint64_t rowBytes =
        ((static_cast<uint64_t>(static_cast<uint32_t>(header.biWidth)) * header.biBitCount + 31) / 32) * 4;
    const uint64_t rows = static_cast<uint64_t>(std::llabs(static_cast<long long>(header.biHeight)));
    return static_cast<uint32_t>(rowBytes * rows);
}

MediaType DefaultMediaType()
{
    MediaType mt;
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB32;
    mt.formattype = FORMAT_VideoInfo;
    mt.bTemporalCompression = false;
    mt.cbFormat = kVideoInfoHeaderSize;
    VideoInfoHeader& vih = mt.format;
    vih.AvgTimePerFrame = kDefaultAvgTimePerFrame;
    vih.bmiHeader.biSize = kBitmapInfoHeaderSize;
    vih.bmiHeader.biWidth = kDefaultWidth;
    vih.bmiHeader.biHeight = kDefaultHeight;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 32;
    vih.bmiHeader.biCompression = BI_RGB;
    vih.bmiHeader.biSizeImage = BitmapSize(vih.bmiHeader);
    mt.lSampleSize = vih.bmiHeader.biSizeImage;
    return mt;
}

bool SameMediaType(const MediaType& a, const MediaType& b)
{
    if (a.majortype != b.majortype || a.subtype != b.subtype || a.formattype != b.formattype ||
        a.cbFormat != b.cbFormat)
        return false;
    return a.cbFormat == 0 || SerializeVideoInfoHeader(a.format) == SerializeVideoInfoHeader(b.format);
}

bool IsStreamableType(const MediaType& type)
{
    if (type.majortype != MEDIATYPE_Video || type.subtype != MEDIASUBTYPE_RGB32 ||
        type.formattype != FORMAT_VideoInfo || type.cbFormat < kVideoInfoHeaderSize)
        return false;
    const BitmapInfoHeader& b = type.format.bmiHeader;
    if (b.biBitCount != 32 || b.biCompression != BI_RGB)
        return false;
    if (b.biWidth <= 0 || b.biHeight <= 0 || b.biWidth > kMaxFrameDimension || b.biHeight > kMaxFrameDimension)
        return false;
    if (type.format.AvgTimePerFrame <= 0 || type.format.AvgTimePerFrame > INT32_MAX)
        return false;
    const uint64_t frameBytes = static_cast<uint64_t>(b.biWidth) * static_cast<uint64_t>(b.biHeight) * 4;
    return b.biSizeImage >= frameBytes;
}

}  // namespace trv::filter
