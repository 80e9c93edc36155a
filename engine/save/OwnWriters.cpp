// The writers of our own formats: RAW (a 12-byte header and the pixel
// buffer), the ASC text dump, and headerless UYVY (YUV) and IYU2 (IYU).
#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "engine/imaging/PixelOrder.h"
#include "engine/save/ImageWriters.h"

namespace trv {
namespace {

// Codes 1 and 2 are the two YCbCr entries of AscColorSpace, and the YUV and IYU writers write
// pixel data only for these.
bool IsYCbCr(uint8_t colorSpace)
{
    return colorSpace == 1 || colorSpace == 2;
}

// Two lower-case hexadecimal digits per byte value.
constexpr std::array<char, 512> kHexPairs = [] {
    std::array<char, 512> table{};
    constexpr char digits[] = "0123456789abcdef";
    // Byte value v sits at indices 2v and 2v+1; 167 (0xa7) puts 'a' at 334 and '7' at 335.
    for (int v = 0; v < 256; ++v) {
        table[2 * v] = digits[v >> 4];
        table[2 * v + 1] = digits[v & 15];
    }
    return table;
}();

const char* AscColorSpace(uint8_t colorSpace)
{
    switch (colorSpace) {
        case 0:
            return "Colorspace: RGB";
        case 1:
            return "Colorspace: YCbCr 4:4:4";
        case 2:
            return "Colorspace: YCbCr 4:2:2";
        default:
            return "Colorspace: Invalid";
    }
}

// One line of the dump: "\r\n  Line y:\r\n  ", then per pixel its three
// components as 0x.. joined by ",", a space, and a line break after every 8th.
std::size_t FormatAscLine(char* out, int32_t y, const uint8_t* row, int32_t width, bool deep)
{
    char* p = out;
    const std::string head = "\r\n  Line " + std::to_string(y) + ":\r\n  ";
    p = std::copy(head.begin(), head.end(), p);
    const int bytes = deep ? 2 : 1;
    for (int32_t x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) {
            *p++ = '0';
            *p++ = 'x';
            // With 2-byte samples (deep), component c of pixel x starts at byte (3x + c) * 2, so x
            // = 1, c = 2 gives byte 10.
            const uint8_t* v = row + (static_cast<std::size_t>(x) * 3 + c) * bytes;
            if (deep) {
                // A deep sample is stored low byte first, so bytes 0x34, 0x12 print as 0x1234.
                p = std::copy_n(&kHexPairs[2 * v[1]], 2, p);  // high byte first
            }
            p = std::copy_n(&kHexPairs[2 * v[0]], 2, p);
            *p++ = c < 2 ? ',' : ' ';
        }
        // A break follows the 8th, 16th and later pixels, so a width that is a multiple of 8 ends
        // the line with a break.
        if ((x + 1) % 8 == 0)
            p = std::copy_n("\r\n  ", 4, p);
    }
    // Returns the count of characters written. Nothing terminates the text, so callers write
    // exactly this many.
    return static_cast<std::size_t>(p - out);
}

}  // namespace

bool ImageWriters::SaveAsRAW(const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels16,
                             const uint8_t* pixels8, int32_t width, int32_t height)
{
    const std::string name = WithExtension(fileName, ".RAW");
    std::unique_ptr<ImgDest> dest = Open(name, width, height);
    if (!dest)
        return false;
    const uint8_t* pixels = pixels16 ? pixels16 : pixels8;
    if (pixels) {
        const uint8_t depth = pixels16 ? 16 : 8;
        // Bytes 0 and 1 hold depth and colour space, and 2 and 3 stay zero. Width and height
        // follow as little-endian 32-bit values, so width 640 gives 0x80, 0x02, 0, 0.
        uint8_t header[12] = {depth, colorSpace, 0, 0};
        for (int i = 0; i < 4; ++i) {
            header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * i));
            header[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
        }
        dest->Write(header, sizeof header);
        // A 16-bit buffer holds 6 bytes per pixel and an 8-bit one 3. Write results are not
        // checked here, and FinishWrites gives the outcome. With no buffer, not even the header is
        // written.
        dest->Write(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (depth / 8) * 3);
    }
    return FinishWrites(std::move(dest));
}

bool ImageWriters::SaveAsASC(const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels16,
                             const uint8_t* pixels8, int32_t width, int32_t height)
{
    const std::string name = WithExtension(fileName, ".ASC");
    std::unique_ptr<ImgDest> dest = Open(name, width, height);
    if (!dest)
        return false;
    // The colour-space line is written even when both buffers are null.
    const std::string header = AscColorSpace(colorSpace);
    dest->Write(header.data(), header.size());
    const uint8_t* pixels = pixels16 ? pixels16 : pixels8;
    if (pixels) {
        const bool deep = pixels16 != nullptr;
        const std::size_t w = static_cast<std::size_t>(width);
        std::string line;
        try {
            // Sized for the longest line. Each 8-bit pixel takes 15 characters (three 0x.. plus
            // separators), a deep one 21, each break 4, and the heading at most 24 for a 10-digit
            // y. The allowances of 16, 32, 6 and 32 therefore leave room.
            line.resize(w * (deep ? 32 : 16) + (w / 8) * 6 + 32);
        } catch (const std::exception&) {  // out of memory, or more than memory can hold
            SetImgLastError(IMG_ERR_MEMORY);
            return Finish(std::move(dest), false);
        }
        const std::size_t rowBytes = w * 3 * (deep ? 2 : 1);
        // The loop stops at the first row after the destination reports a failure, leaving the
        // remaining rows unwritten.
        for (int32_t y = 0; y < height && !dest->Failed(); ++y) {
            const std::size_t n =
                FormatAscLine(line.data(), y, pixels + rowBytes * static_cast<std::size_t>(y), width, deep);
            dest->Write(line.data(), n);
        }
    }
    return FinishWrites(std::move(dest));
}

bool ImageWriters::SaveAsYUV(const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels, int32_t width,
                             int32_t height)
{
    const std::string name = WithExtension(fileName, ".YUV");
    std::unique_ptr<ImgDest> dest = Open(name, width, height);
    if (!dest)
        return false;
    // For any other colour space, or null pixels, the file is opened and closed with nothing
    // written.
    if (IsYCbCr(colorSpace) && pixels) {
        // Pairs number count / 2, each packing 6 input bytes into 4. A 3 x 1 image gives one pair
        // of 4 bytes plus 2 bytes for the odd pixel, 6 in all.
        const int64_t count = int64_t{width} * height;
        // (Cr0, Y0, Cb0), (Cr1, Y1, Cb1) -> Cb0, Y0, Cr0, Y1.
        dest->WriteConverted(pixels, static_cast<std::size_t>(count / 2), 6, 4, PackUyvy);
        if (count % 2 != 0) {
            // The unpaired last pixel keeps its Cb and Y.
            const uint8_t* p = pixels + (count - 1) * 3;
            const uint8_t last[2] = {p[2], p[1]};
            dest->Write(last, sizeof last);
        }
    }
    return FinishWrites(std::move(dest));
}

bool ImageWriters::SaveAsIYU(const std::string& fileName, uint8_t colorSpace, const uint8_t* pixels, int32_t width,
                             int32_t height)
{
    const std::string name = WithExtension(fileName, ".IYU");
    std::unique_ptr<ImgDest> dest = Open(name, width, height);
    if (!dest)
        return false;
    if (IsYCbCr(colorSpace) && pixels) {
        // (Cr, Y, Cb) -> Cb, Y, Cr.
        dest->WriteConverted(pixels, static_cast<std::size_t>(int64_t{width} * height), 3, 3, CopySwapOuter);
    }
    return FinishWrites(std::move(dest));
}

}  // namespace trv
