// PNG through libpng. libpng's error callback must not return: ours jumps
// back to the call that armed it (png_jmpbuf). Armed functions keep only plain
// locals, since a jump skips destructors.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>

#include "engine/imaging/Codecs.h"
#include "engine/imaging/ImgErrors.h"

namespace trv::imgcodec {
namespace {

struct Session {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImgDest* dest = nullptr;
    ImgSrc* src = nullptr;
    int code = IMG_ERR_BAD_PNG;  // reported by the next jump
};

Session* SessionOf(png_structp png)
{
    return static_cast<Session*>(png_get_error_ptr(png));
}

[[noreturn]] void ErrorFn(png_structp png, png_const_charp message)
{
    Session* s = SessionOf(png);
    if (s->code == IMG_ERR_BAD_PNG && message && std::strstr(message, "memory"))
        s->code = IMG_ERR_MEMORY;
    png_longjmp(png, 1);
}

void WarningFn(png_structp, png_const_charp) {}

void WriteFn(png_structp png, png_bytep data, size_t size)
{
    Session* s = SessionOf(png);
    if (!s->dest->Write(data, size)) {
        s->code = IMG_ERR_FILE_WRITE;
        png_error(png, "write failed");
    }
}

void FlushFn(png_structp) {}

void ReadFn(png_structp png, png_bytep data, size_t size)
{
    Session* s = SessionOf(png);
    if (s->src->Read(data, size) != size) {
        // A short file is a broken PNG; a failing read is a read error.
        if (std::ferror(s->src->Stream()))
            s->code = IMG_ERR_FILE_READ;
        png_error(png, "read failed");
    }
}

bool Fail(int code)
{
    SetImgLastError(code);
    return false;
}

bool WriteImage(Session& s, const uint8_t* pixels, int32_t width, int32_t height, std::size_t rowBytes, int bitDepth,
                int level)
{
    if (setjmp(png_jmpbuf(s.png)))
        return Fail(s.code);
    png_set_write_fn(s.png, &s, WriteFn, FlushFn);
    png_set_compression_level(s.png, level);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    if (bitDepth == 16)
        png_set_swap(s.png);  // our 16-bit samples are little-endian
    for (int32_t y = 0; y < height; ++y)
        png_write_row(s.png, pixels + static_cast<std::size_t>(y) * rowBytes);
    png_write_end(s.png, s.info);
    return true;
}

bool OpenRead(Session& s, ImgSrc& src)
{
    s.src = &src;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, ErrorFn, WarningFn);
    if (!s.png)
        return Fail(IMG_ERR_BAD_PNG);
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return Fail(IMG_ERR_MEMORY);
    return true;
}

bool ReadInfo(Session& s)
{
    if (setjmp(png_jmpbuf(s.png)))
        return Fail(s.code);
    png_set_read_fn(s.png, &s, ReadFn);
    png_read_info(s.png, s.info);
    return true;
}

// Turns any PNG into R, G, B rows of 8 or 16 (little-endian) bits.
bool SetTransforms(Session& s, bool deep, std::size_t& rowBytes)
{
    if (setjmp(png_jmpbuf(s.png)))
        return Fail(s.code);
    const int colorType = png_get_color_type(s.png, s.info);
    const int bitDepth = png_get_bit_depth(s.png, s.info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    // Expanding a palette or grey with a transparent colour adds alpha too.
    if ((colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(s.png, s.info, PNG_INFO_tRNS))
        png_set_strip_alpha(s.png);
    if (deep) {
        if (bitDepth < 16)
            png_set_expand_16(s.png);
        png_set_swap(s.png);
    } else if (bitDepth == 16) {
        png_set_scale_16(s.png);
    }
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    rowBytes = png_get_rowbytes(s.png, s.info);
    return true;
}

// Reads every row of every pass into out, row y at y x stride; a stride of 0
// keeps only the last row, which checks the data without holding the image.
bool ReadRows(Session& s, uint8_t* out, std::size_t stride, int32_t height)
{
    if (setjmp(png_jmpbuf(s.png)))
        return Fail(s.code);
    const int passes = png_set_interlace_handling(s.png);
    for (int pass = 0; pass < passes; ++pass)
        for (int32_t y = 0; y < height; ++y)
            png_read_row(s.png, out + static_cast<std::size_t>(y) * stride, nullptr);
    png_read_end(s.png, nullptr);
    return true;
}

// The rows of an image that is not interlaced, each added as it arrives.
bool ReadGrowingRows(Session& s, Image& image, std::size_t rowBytes)
{
    if (setjmp(png_jmpbuf(s.png)))
        return Fail(s.code);
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* row = AddRow(image, rowBytes);
        if (!row)
            return Fail(IMG_ERR_MEMORY);
        png_read_row(s.png, row, nullptr);
    }
    png_read_end(s.png, nullptr);
    return true;
}

// Opens a read from the stream's position with the transforms set.
bool StartRead(Session& s, ImgSrc& src, bool deep, std::size_t& rowBytes)
{
    return OpenRead(s, src) && ReadInfo(s) && SetTransforms(s, deep, rowBytes);
}

void EndRead(Session& s)
{
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    s = Session{};
}

}  // namespace

bool WritePng(ImgDest& dest, const uint8_t* pixels, int32_t width, int32_t height, std::size_t rowBytes, int bitDepth,
              int level)
{
    Session s;
    s.dest = &dest;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, ErrorFn, WarningFn);
    if (!s.png)
        return Fail(IMG_ERR_BAD_PNG);
    s.info = png_create_info_struct(s.png);
    const bool ok = s.info ? WriteImage(s, pixels, width, height, rowBytes, bitDepth, level) : Fail(IMG_ERR_MEMORY);
    png_destroy_write_struct(&s.png, &s.info);
    return ok;
}

bool PngDims(ImgSrc& src, Dims& dims)
{
    Session s;
    const bool ok = OpenRead(s, src) && ReadInfo(s);
    if (ok) {
        dims.width = static_cast<int32_t>(png_get_image_width(s.png, s.info));
        dims.height = static_cast<int32_t>(png_get_image_height(s.png, s.info));
        dims.depth = png_get_bit_depth(s.png, s.info);
    }
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    return ok;
}

bool ReadPng(ImgSrc& src, bool deep, Image& image)
{
    const long start = std::ftell(src.Stream());
    Session s;
    std::size_t rowBytes = 0;
    bool ok = StartRead(s, src, deep, rowBytes);
    if (ok) {
        const auto width = static_cast<int32_t>(png_get_image_width(s.png, s.info));
        const auto height = static_cast<int32_t>(png_get_image_height(s.png, s.info));
        const int bytesPerPixel = deep ? 6 : 3;
        const bool interlaced = png_get_interlace_type(s.png, s.info) != PNG_INTERLACE_NONE;
        ok = rowBytes == static_cast<std::size_t>(width) * bytesPerPixel
                 ? BeginImage(image, width, height, bytesPerPixel)
                 : Fail(IMG_ERR_BAD_PNG);
        if (ok && !interlaced) {
            ok = ReadGrowingRows(s, image, rowBytes);
        } else if (ok) {
            // Every pass fills in rows all over the image, so it is held
            // whole from the first: its data is decoded once without keeping
            // it, so that a file cut short never costs the image.
            std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
            ok = row ? ReadRows(s, row.get(), 0, height) : Fail(IMG_ERR_MEMORY);
            EndRead(s);
            ok = ok && (start >= 0 && src.Seek(start) ? true : Fail(IMG_ERR_FILE_READ)) &&
                 StartRead(s, src, deep, rowBytes) && AllocateImage(image, width, height, bytesPerPixel) &&
                 ReadRows(s, image.pixels.data(), rowBytes, height);
        }
    }
    EndRead(s);
    return ok;
}

}  // namespace trv::imgcodec
