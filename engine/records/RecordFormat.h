#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

// Image file formats of recordings and snapshot saves.
enum : int32_t {
    RECORD_FORMAT_JPG24 = 0,
    RECORD_FORMAT_PPM24 = 1,
    RECORD_FORMAT_PPM48 = 2,
    RECORD_FORMAT_PNG24 = 3,
    RECORD_FORMAT_PNG48 = 4,
    RECORD_FORMAT_BMP24 = 5,
    RECORD_FORMAT_RAW24 = 6,
    RECORD_FORMAT_RAW48 = 7,
    RECORD_FORMAT_ASC24 = 8,
    RECORD_FORMAT_ASC48 = 9,
    RECORD_FORMAT_JPG_YCBCR = 10,
    RECORD_FORMAT_YUV = 11,
    RECORD_FORMAT_IYU = 12,
};

// One row per format code. Everything else that knows the formats derives
// from this table: the save worker picks the pixels by it, the record tab's
// lists and the snapshot save dialog's file types are its rows for one kind
// of pixels, and a list rebuilt for another video format keeps the file type.
// A new format is one row here (its code the next one) plus its writer.
struct RecordFormatInfo {
    int32_t code;
    std::string_view name;
    // The pixel kind: 8 or 16 bits per component, and the colour space the
    // writer expects; a format for neither space stores the components as
    // they come.
    bool deep;   // takes the 16-bit pixels
    bool ycbcr;  // expects YCbCr pixels in the 24-bit buffer
    bool rgb;    // expects RGB pixels
    // Appended when a file name's extension differs (compared without case).
    // It also names the file type: rows of one type stand in for each other.
    std::string_view extension;
    std::string_view itemText;    // the record tab's list entry
    std::string_view filterText;  // the save dialog's file type; its pattern is "*" + extension
    // The file type selected in this format's place when the record tab's
    // list is rebuilt; empty for its own.
    std::string_view rebuiltAs = {};
};

inline constexpr auto kRecordFormats = std::to_array<RecordFormatInfo>({
    {RECORD_FORMAT_JPG24, "RECORD_FORMAT_JPG24", false, false, true, ".JPG", "24 bpp, .JPG", "JPEG (*.JPG)"},
    {RECORD_FORMAT_PPM24, "RECORD_FORMAT_PPM24", false, false, true, ".PPM", "24 bpp, .PPM (Portable Pixel Map)",
     "Portable Pixel Map (*.PPM)"},
    {RECORD_FORMAT_PPM48, "RECORD_FORMAT_PPM48", true, false, true, ".PPM", "48 bpp, .PPM (Portable Pixel Map)",
     "Portable Pixel Map (*.PPM)"},
    {RECORD_FORMAT_PNG24, "RECORD_FORMAT_PNG24", false, false, true, ".PNG", "24 bpp, .PNG (Portable Network Graphics)",
     "Portable Network Graphics (*.PNG)"},
    {RECORD_FORMAT_PNG48, "RECORD_FORMAT_PNG48", true, false, true, ".PNG", "48 bpp, .PNG (Portable Network Graphics)",
     "Portable Network Graphics (*.PNG)"},
    {RECORD_FORMAT_BMP24, "RECORD_FORMAT_BMP24", false, false, true, ".BMP", "24 bpp, .BMP (Windows Bitmap)",
     "Windows bitmap (*.BMP)"},
    {RECORD_FORMAT_RAW24, "RECORD_FORMAT_RAW24", false, false, false, ".RAW", "24 bpp, .RAW (RAW Data)",
     "RAW Data (*.RAW)"},
    {RECORD_FORMAT_RAW48, "RECORD_FORMAT_RAW48", true, false, false, ".RAW", "48 bpp, .RAW (RAW Data)",
     "RAW Data (*.RAW)"},
    {RECORD_FORMAT_ASC24, "RECORD_FORMAT_ASC24", false, false, false, ".ASC", "24 bpp, .ASC (ASCII for Debug)",
     "ASCII (for Debug) (*.ASC)"},
    {RECORD_FORMAT_ASC48, "RECORD_FORMAT_ASC48", true, false, false, ".ASC", "48 bpp, .ASC (ASCII for Debug)",
     "ASCII (for Debug) (*.ASC)"},
    {RECORD_FORMAT_JPG_YCBCR, "RECORD_FORMAT_JPG_YCBCR", false, true, false, ".JPG", "24 bpp, .JPG", "JPEG (*.JPG)"},
    {RECORD_FORMAT_YUV, "RECORD_FORMAT_YUV", false, true, false, ".YUV", "24 bpp, .YUV (UYVY 4:2:2)",
     "UYVY 4:2:2 (*.YUV)", ".IYU"},
    {RECORD_FORMAT_IYU, "RECORD_FORMAT_IYU", false, true, false, ".IYU", "24 bpp, .IYU (IYU2 4:4:4)",
     "IYU2 4:4:4 (*.IYU)"},
});

// The type every list offers: a rebuilt list without the previous file type
// selects it.
inline constexpr std::string_view kAnyPixelsFileType = ".RAW";

// The row of a code; none outside the table.
constexpr std::optional<RecordFormatInfo> FindRecordFormat(int32_t code) noexcept
{
    if (code < 0 || code >= static_cast<int32_t>(kRecordFormats.size()))
        return std::nullopt;
    return kRecordFormats[static_cast<std::size_t>(code)];
}

// The formats for pixels of one kind, in the order their file types first
// appear in the table.
std::vector<RecordFormatInfo> RecordFormatsFor(bool ycbcr, bool deep);

// The position in list of the format that takes previousCode's place: the
// file type of its row (or the one the row names), else kAnyPixelsFileType;
// -1 for a code outside the table or a list with neither.
int EquivalentRecordFormat(int32_t previousCode, std::span<const RecordFormatInfo> list);

// The save dialog's pattern of a format, e.g. "*.JPG".
std::string RecordFormatPattern(const RecordFormatInfo& format);

}  // namespace trv
