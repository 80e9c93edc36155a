#include "filter/core/MediaTypes.h"

#include <cstdlib>
#include <cstring>

namespace trv::filter {

namespace {

class Writer {
public:
    explicit Writer(uint8_t* p) : p_(p) {}
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
    void I64(int64_t v) { Put(static_cast<uint64_t>(v), 8); }
    void RectField(const Rect& r)
    {
        I32(r.left);
        I32(r.top);
        I32(r.right);
        I32(r.bottom);
    }

private:
    void Put(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            *p_++ = static_cast<uint8_t>(v >> (8 * i));
    }
    uint8_t* p_;
};

class Reader {
public:
    explicit Reader(const uint8_t* p) : p_(p) {}
    uint16_t U16() { return static_cast<uint16_t>(Get(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(4)); }
    int32_t I32() { return static_cast<int32_t>(Get(4)); }
    int64_t I64() { return static_cast<int64_t>(Get(8)); }
    Rect RectField()
    {
        Rect r;
        r.left = I32();
        r.top = I32();
        r.right = I32();
        r.bottom = I32();
        return r;
    }

private:
    uint64_t Get(int bytes)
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
    w.RectField(vih.rcSource);
    w.RectField(vih.rcTarget);
    w.U32(vih.dwBitRate);
    w.U32(vih.dwBitErrorRate);
    w.I64(vih.AvgTimePerFrame);
    const BitmapInfoHeader& b = vih.bmiHeader;
    w.U32(b.biSize);
    w.I32(b.biWidth);
    w.I32(b.biHeight);
    w.U16(b.biPlanes);
    w.U16(b.biBitCount);
    w.U32(b.biCompression);
    w.U32(b.biSizeImage);
    w.I32(b.biXPelsPerMeter);
    w.I32(b.biYPelsPerMeter);
    w.U32(b.biClrUsed);
    w.U32(b.biClrImportant);
    return out;
}

VideoInfoHeader ParseVideoInfoHeader(const uint8_t* bytes)
{
    Reader r(bytes);
    VideoInfoHeader vih;
    vih.rcSource = r.RectField();
    vih.rcTarget = r.RectField();
    vih.dwBitRate = r.U32();
    vih.dwBitErrorRate = r.U32();
    vih.AvgTimePerFrame = r.I64();
    BitmapInfoHeader& b = vih.bmiHeader;
    b.biSize = r.U32();
    b.biWidth = r.I32();
    b.biHeight = r.I32();
    b.biPlanes = r.U16();
    b.biBitCount = r.U16();
    b.biCompression = r.U32();
    b.biSizeImage = r.U32();
    b.biXPelsPerMeter = r.I32();
    b.biYPelsPerMeter = r.I32();
    b.biClrUsed = r.U32();
    b.biClrImportant = r.U32();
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
