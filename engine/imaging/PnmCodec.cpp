// Binary PPM (P6), and grey PGM (P5) read as R = G = B. Samples of a file
// with a largest value above 255 are 16-bit big-endian.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/imaging/Codecs.h"
#include "engine/imaging/ImgErrors.h"
#include "engine/imaging/PixelOrder.h"

namespace trv::imgcodec {
namespace {

bool Fail(int code)
{
    SetImgLastError(code);
    return false;
}

struct Header {
    bool grey = false;
    int64_t width = 0;
    int64_t height = 0;
    int64_t maxValue = 0;
};

int NextChar(std::FILE* f)
{
    int c = std::fgetc(f);
    if (c == '#') {
        while (c != '\n' && c != '\r' && c != EOF)
            c = std::fgetc(f);
    }
    return c;
}

// A decimal field after white space and comments; -1 when there is none.
int64_t ReadNumber(std::FILE* f)
{
    int c = NextChar(f);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        c = NextChar(f);
    if (c < '0' || c > '9')
        return -1;
    int64_t value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return -1;
        c = std::fgetc(f);
    }
    // One white-space character ends the field; after the largest value it is
    // the last byte before the samples.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
        return -1;
    return value;
}

bool ReadHeader(ImgSrc& src, Header& h)
{
    std::FILE* f = src.Stream();
    const int p = std::fgetc(f);
    const int kind = std::fgetc(f);
    if (p != 'P' || (kind != '6' && kind != '5'))
        return Fail(std::ferror(f) ? IMG_ERR_FILE_READ : IMG_ERR_BAD_PNM);
    h.grey = kind == '5';
    h.width = ReadNumber(f);
    h.height = ReadNumber(f);
    h.maxValue = ReadNumber(f);
    if (std::ferror(f))
        return Fail(IMG_ERR_FILE_READ);
    if (h.width < 0 || h.height < 0 || h.maxValue < 1 || h.maxValue > 65535)
        return Fail(IMG_ERR_BAD_PNM);
    return true;
}

}  // namespace

bool WritePnm(ImgDest& dest, const uint8_t* pixels, int32_t width, int32_t height, std::size_t rowBytes, bool deep,
              int maxValue)
{
    if (maxValue < 1 || maxValue > (deep ? 65535 : 255) || (deep && maxValue < 256))
        return Fail(IMG_ERR_BAD_PARAM);
    const std::string header =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + std::to_string(maxValue) + "\n";
    dest.Write(header.data(), header.size());
    const std::size_t lineBytes = static_cast<std::size_t>(width) * (deep ? 6 : 3);
    if (!deep && rowBytes == lineBytes) {
        dest.Write(pixels, lineBytes * static_cast<std::size_t>(height));
    } else {
        for (int32_t y = 0; y < height && !dest.Failed(); ++y) {
            const uint8_t* row = pixels + static_cast<std::size_t>(y) * rowBytes;
            if (deep)
                dest.WriteConverted(row, lineBytes / 2, 2, 2, CopySwapBytes16);
            else
                dest.Write(row, lineBytes);
        }
    }
    return dest.Failed() ? Fail(IMG_ERR_FILE_WRITE) : true;
}

bool PnmDims(ImgSrc& src, Dims& dims)
{
    Header h;
    if (!ReadHeader(src, h))
        return false;
    dims.width = static_cast<int32_t>(h.width);
    dims.height = static_cast<int32_t>(h.height);
    dims.depth = static_cast<int32_t>(h.maxValue);
    return true;
}

bool ReadPnm(ImgSrc& src, bool deep, Image& image)
{
    Header h;
    if (!ReadHeader(src, h))
        return false;
    const int inComponents = h.grey ? 1 : 3;
    const int inSample = h.maxValue > 255 ? 2 : 1;
    auto readFailed = [&] { return Fail(std::ferror(src.Stream()) ? IMG_ERR_FILE_READ : IMG_ERR_BAD_PNM); };
    if (!AllocateImage(image, static_cast<int32_t>(h.width), static_cast<int32_t>(h.height), deep ? 6 : 3, src,
                       static_cast<uint64_t>(h.width) * inComponents * inSample, IMG_ERR_BAD_PNM))
        return false;
    if (!h.grey && inSample == 1 && !deep) {
        return src.Read(image.pixels.data(), image.pixels.size()) == image.pixels.size() ? true : readFailed();
    }
    // With at least one row the allocation above bounds the row size.
    std::vector<uint8_t> row;
    try {
        row.resize(h.height > 0 ? static_cast<std::size_t>(h.width) * inComponents * inSample : 0);
    } catch (const std::bad_alloc&) {
        return Fail(IMG_ERR_MEMORY);
    }
    // Rows without columns hold no bytes: nothing to read however many there are.
    if (row.empty())
        return true;
    const std::size_t outRowBytes = static_cast<std::size_t>(h.width) * (deep ? 6 : 3);
    for (int64_t y = 0; y < h.height; ++y) {
        if (src.Read(row.data(), row.size()) != row.size())
            return readFailed();
        uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * outRowBytes;
        for (int64_t x = 0; x < h.width * 3; ++x) {
            const std::size_t i = static_cast<std::size_t>(h.grey ? x / 3 : x) * inSample;
            unsigned v = inSample == 2 ? (unsigned{row[i]} << 8) | row[i + 1] : row[i];
            if (deep) {
                out[2 * x] = static_cast<uint8_t>(v);
                out[2 * x + 1] = static_cast<uint8_t>(v >> 8);
            } else {
                // Samples above 8 bits are scaled down to them.
                if (inSample == 2)
                    v = (v * 255 + static_cast<unsigned>(h.maxValue) / 2) / static_cast<unsigned>(h.maxValue);
                out[x] = static_cast<uint8_t>(v);
            }
        }
    }
    return true;
}

}  // namespace trv::imgcodec
