#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

struct RecordFormatInfo {
    int32_t code;
    std::string_view name;
    bool deep;   // takes the 16-bit pixels
    bool ycbcr;  // expects YCbCr pixels in the 24-bit buffer
    // Appended when a file name's extension differs (compared without case).
    std::string_view extension;
};

inline constexpr std::array<RecordFormatInfo, 13> kRecordFormats{{
    {RECORD_FORMAT_JPG24, "RECORD_FORMAT_JPG24", false, false, ".JPG"},
    {RECORD_FORMAT_PPM24, "RECORD_FORMAT_PPM24", false, false, ".PPM"},
    {RECORD_FORMAT_PPM48, "RECORD_FORMAT_PPM48", true, false, ".PPM"},
    {RECORD_FORMAT_PNG24, "RECORD_FORMAT_PNG24", false, false, ".PNG"},
    {RECORD_FORMAT_PNG48, "RECORD_FORMAT_PNG48", true, false, ".PNG"},
    {RECORD_FORMAT_BMP24, "RECORD_FORMAT_BMP24", false, false, ".BMP"},
    {RECORD_FORMAT_RAW24, "RECORD_FORMAT_RAW24", false, false, ".RAW"},
    {RECORD_FORMAT_RAW48, "RECORD_FORMAT_RAW48", true, false, ".RAW"},
    {RECORD_FORMAT_ASC24, "RECORD_FORMAT_ASC24", false, false, ".ASC"},
    {RECORD_FORMAT_ASC48, "RECORD_FORMAT_ASC48", true, false, ".ASC"},
    {RECORD_FORMAT_JPG_YCBCR, "RECORD_FORMAT_JPG_YCBCR", false, true, ".JPG"},
    {RECORD_FORMAT_YUV, "RECORD_FORMAT_YUV", false, true, ".YUV"},
    {RECORD_FORMAT_IYU, "RECORD_FORMAT_IYU", false, true, ".IYU"},
}};

// The row of a code; none outside 0-12.
constexpr std::optional<RecordFormatInfo> FindRecordFormat(int32_t code) noexcept
{
    if (code < 0 || code >= static_cast<int32_t>(kRecordFormats.size()))
        return std::nullopt;
    return kRecordFormats[static_cast<std::size_t>(code)];
}

}  // namespace trv
