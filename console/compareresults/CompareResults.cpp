#include "console/compareresults/CompareResults.h"

#include <cinttypes>
#include <cstdio>

#include "trvapi32.h"

namespace trv::console {
namespace {

// Each block is formatted into a buffer of this size.
constexpr size_t kBlockBuffer = 2048;

std::string CrcBlock(const CrcCompareCounters& c)
{
    char buffer[kBlockBuffer];
    const int n = std::snprintf(buffer, sizeof buffer,
                                "\"Frame compare results\",,,,\r\n,,,,\r\n,,\"Frames\",,\r\n,\"Failed Red\",%d,,\r\n,"
                                "\"Failed Green\",%d,,\r\n,\"Failed Blue\",%d,,\r\n,,,,\r\n,\"Failed total\",%d,,\r\n,"
                                "\"Checked total\",%d,,\r\n",
                                c.failedRed, c.failedGreen, c.failedBlue, c.failedTotal, c.checkedTotal);
    return std::string(buffer, static_cast<size_t>(n));
}

std::string PixelBlock(const PixelCompareCounters& c)
{
    const std::string red = FormatBitPattern(c.failingBitsRed, 12);
    const std::string green = FormatBitPattern(c.failingBitsGreen, 12);
    const std::string blue = FormatBitPattern(c.failingBitsBlue, 12);
    // The counters are unsigned and written as such.
    char buffer[kBlockBuffer];
    const int n = std::snprintf(
        buffer, sizeof buffer,
        ",,,,\r\n\"Pixel compare results\",,,,\r\n,,,,\r\n,,\"Frames\",\"Pixels\",\"Bit Pattern\"\r\n,\"Red\",%" PRIu32
        ",%" PRIu64 ",%s\r\n,\"Green\",%" PRIu32 ",%" PRIu64 ",%s\r\n,\"Blue\",%" PRIu32 ",%" PRIu64
        ",%s\r\n,,,,\r\n,\"Failed total\",%" PRIu32 ",,\r\n,\"Checked total\",%" PRIu32 ",,\r\n",
        c.framesFailedRed, c.pixelsFailedRed, red.c_str(), c.framesFailedGreen, c.pixelsFailedGreen, green.c_str(),
        c.framesFailedBlue, c.pixelsFailedBlue, blue.c_str(), c.framesFailedTotal, c.framesCheckedTotal);
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

CompareSections SectionsShown(const std::optional<int>& selectedDeviceType, const CompareModes& modes)
{
    CompareSections s;
    s.crc = !selectedDeviceType || (*selectedDeviceType != CARD_TYPE_LVDS_ARRAY4 && modes.compareToReference) ||
            modes.compareToPrevious;
    s.pixel = modes.pixelCompare;
    return s;
}

std::string FormatCount(uint64_t value)
{
    if (value > 999'999'999'999ull)
        return std::to_string(value / 1'000'000'000ull) + " B";
    if (value > 999'999'999ull)
        return std::to_string(value / 1'000'000ull) + " M";
    if (value > 999'999ull)
        return std::to_string(value / 1'000ull) + " k";
    return std::to_string(value);
}

std::string FormatBitPattern(uint32_t value, int n)
{
    if (n > 32 || n < 0)
        return "";
    std::string text;
    for (int bit = n - 1; bit >= 0; --bit)
        text += (value >> bit) & 1u ? '1' : '0';
    return text;
}

std::string CompareResultsCsv(const CompareSections& shown, const CompareSnapshot& results)
{
    std::string csv;
    if (shown.crc)
        csv += CrcBlock(results.crc);
    if (shown.pixel)
        csv += PixelBlock(results.pixel);
    return csv;
}

}  // namespace trv::console
