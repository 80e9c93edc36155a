#pragma once
// The codecs behind KV_ImgSource. Each call sets the thread's last error
// (ImgErrors.h) when it fails and never lets a library error end the process.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/imaging/ImgFiles.h"

namespace trv::imgcodec {

// Readers refuse images that would need more than this before allocating.
constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

// Bytes of a width x height image, or -1 when a side is negative or the
// image is over the limit.
constexpr int64_t ImageBytes(int64_t width, int64_t height, int bytesPerPixel) noexcept
{
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
        return -1;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bytesPerPixel;
    return bytes > kMaxImageBytes ? -1 : static_cast<int64_t>(bytes);
}

struct Dims {
    int32_t width = 0;
    int32_t height = 0;
    // PNG: bits per component; PNM: largest sample value; BMP and JPEG: bits per pixel.
    int32_t depth = 0;
};

// A decoded image: width x height pixels, rows top first without gaps,
// R, G, B, one byte each or 16-bit little-endian words (deep).
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Sizes the pixel buffer for a decoded image; false (out of memory, or the
// image is over the limit) with the last error set.
bool AllocateImage(Image& image, int32_t width, int32_t height, int bytesPerPixel);
// The same for a format that stores its pixels uncompressed, height rows of
// storedRowBytes from the stream's position: a header that claims more rows
// than the file holds fails with cutShortCode before the memory is taken.
bool AllocateImage(Image& image, int32_t width, int32_t height, int bytesPerPixel, ImgSrc& src, uint64_t storedRowBytes,
                   int cutShortCode);

// Starts an image whose rows arrive one after the other: checks the limit and
// sets the size, and the pixels grow row by row through AddRow. A compressed
// file that claims a large image but ends early then costs only the rows it
// held. False (over the limit) with the last error set.
bool BeginImage(Image& image, int32_t width, int32_t height, int bytesPerPixel);
// Room for the next rowBytes of a begun image, after the rows added so far;
// null when memory runs out (last error set) or every row is there.
uint8_t* AddRow(Image& image, std::size_t rowBytes) noexcept;

// flags: input samples are (Y, Cb, Cr) and are stored as they are.
bool WriteJpeg(ImgDest& dest, const uint8_t* pixels, int32_t width, int32_t height, std::size_t rowBytes, int quality,
               bool ycbcr);
bool JpegDims(ImgSrc& src, Dims& dims);
bool ReadJpeg(ImgSrc& src, Image& image);

bool WritePng(ImgDest& dest, const uint8_t* pixels, int32_t width, int32_t height, std::size_t rowBytes, int bitDepth,
              int level);
bool PngDims(ImgSrc& src, Dims& dims);
// deep: 16 bits per component out, else 8.
bool ReadPng(ImgSrc& src, bool deep, Image& image);

bool WritePnm(ImgDest& dest, const uint8_t* pixels, int32_t width, int32_t height, std::size_t rowBytes, bool deep,
              int maxValue);
bool PnmDims(ImgSrc& src, Dims& dims);
bool ReadPnm(ImgSrc& src, bool deep, Image& image);

bool WriteBmp(ImgDest& dest, const uint8_t* pixels, int32_t width, int32_t height, std::size_t rowBytes);
bool BmpDims(ImgSrc& src, Dims& dims);
bool ReadBmp(ImgSrc& src, Image& image);

}  // namespace trv::imgcodec
