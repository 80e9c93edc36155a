// 24-bit uncompressed BMP: a 14-byte file header, a 40-byte (or longer) info
// header, rows bottom-up (top-down when the height is negative) of B, G, R
// padded to 4 bytes. Fields are little-endian.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/imaging/Codecs.h"
#include "engine/imaging/ImgErrors.h"
#include "engine/imaging/PixelOrder.h"

namespace trv::imgcodec {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

bool Fail(int code)
{
    SetImgLastError(code);
    return false;
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint64_t RowStride(int64_t width)
{
    return (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
}

struct Header {
    uint32_t dataOffset = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: rows top-down
    int bitsPerPixel = 0;
    uint32_t compression = 0;
};

bool ReadHeader(ImgSrc& src, Header& h)
{
    uint8_t b[kFileHeaderSize + kInfoHeaderSize];
    const std::size_t n = src.Read(b, sizeof b);
    if (n != sizeof b)
        return Fail(std::ferror(src.Stream()) ? IMG_ERR_FILE_READ : IMG_ERR_BAD_BMP);
    const uint32_t infoSize = Get32(b + 14);
    if (b[0] != 'B' || b[1] != 'M' || infoSize < kInfoHeaderSize || Get16(b + 26) != 1)
        return Fail(IMG_ERR_BAD_BMP);
    h.dataOffset = Get32(b + 10);
    h.width = static_cast<int32_t>(Get32(b + 18));
    h.height = static_cast<int32_t>(Get32(b + 22));
    h.bitsPerPixel = Get16(b + 28);
    h.compression = Get32(b + 30);
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN || h.dataOffset < kFileHeaderSize + infoSize)
        return Fail(IMG_ERR_BAD_BMP);
    return true;
}

}  // namespace

bool WriteBmp(ImgDest& dest, const uint8_t* pixels, int32_t width, int32_t height, std::size_t rowBytes)
{
    const uint64_t stride = RowStride(width);
    const uint64_t imageSize = stride * static_cast<uint64_t>(height);
    if (imageSize + kFileHeaderSize + kInfoHeaderSize > UINT32_MAX)
        return Fail(IMG_ERR_BAD_PARAM);  // beyond what the format's size fields hold
    uint8_t h[kFileHeaderSize + kInfoHeaderSize] = {'B', 'M'};
    Put32(h + 2, static_cast<uint32_t>(imageSize + sizeof h));
    Put32(h + 10, sizeof h);
    Put32(h + 14, kInfoHeaderSize);
    Put32(h + 18, static_cast<uint32_t>(width));
    Put32(h + 22, static_cast<uint32_t>(height));  // positive: bottom-up
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, static_cast<uint32_t>(imageSize));
    Put32(h + 38, kPixelsPerMetre);
    Put32(h + 42, kPixelsPerMetre);
    dest.Write(h, sizeof h);

    const std::size_t padding = static_cast<std::size_t>(stride) - static_cast<std::size_t>(width) * 3;
    for (int32_t y = height - 1; y >= 0 && !dest.Failed(); --y) {
        dest.WriteConverted(pixels + static_cast<std::size_t>(y) * rowBytes, static_cast<std::size_t>(width), 3, 3,
                            CopySwapOuter);
        static constexpr uint8_t kZeros[3] = {};
        dest.Write(kZeros, padding);
    }
    return dest.Failed() ? Fail(IMG_ERR_FILE_WRITE) : true;
}

bool BmpDims(ImgSrc& src, Dims& dims)
{
    Header h;
    if (!ReadHeader(src, h))
        return false;
    dims.width = static_cast<int32_t>(h.width);
    dims.height = static_cast<int32_t>(h.height < 0 ? -h.height : h.height);
    dims.depth = h.bitsPerPixel;
    return true;
}

bool ReadBmp(ImgSrc& src, Image& image)
{
    Header h;
    if (!ReadHeader(src, h))
        return false;
    if (h.bitsPerPixel != 24 || h.compression != 0)
        return Fail(IMG_ERR_BAD_BMP);
    const bool topDown = h.height < 0;
    const int64_t height = topDown ? -h.height : h.height;
    if (!src.Seek(static_cast<long>(h.dataOffset)))
        return Fail(IMG_ERR_FILE_READ);
    if (!AllocateImage(image, static_cast<int32_t>(h.width), static_cast<int32_t>(height), 3, src, RowStride(h.width),
                       IMG_ERR_BAD_BMP))
        return false;
    std::vector<uint8_t> row;
    try {
        row.resize(RowStride(h.width));
    } catch (const std::bad_alloc&) {
        return Fail(IMG_ERR_MEMORY);
    }
    const std::size_t lineBytes = static_cast<std::size_t>(h.width) * 3;
    for (int64_t i = 0; i < height; ++i) {
        if (src.Read(row.data(), row.size()) != row.size())
            return Fail(std::ferror(src.Stream()) ? IMG_ERR_FILE_READ : IMG_ERR_BAD_BMP);
        uint8_t* out = image.pixels.data() + static_cast<std::size_t>(topDown ? i : height - 1 - i) * lineBytes;
        CopySwapOuter(row.data(), out, lineBytes / 3);
    }
    return true;
}

}  // namespace trv::imgcodec
