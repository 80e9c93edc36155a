// Counter texts, the section rule and the bytes of the results file.
#include <gtest/gtest.h>

#include <string>

#include "console/compareresults/CompareResults.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace {

using namespace trv::console;

CompareSnapshot Sample()
{
    CompareSnapshot s;
    s.selectedDeviceType = DEVICE_TYPE_HDMI_DVI;
    s.crc = {1, 22, 333, 356, 1000000};
    s.pixel.framesFailedRed = 7;
    s.pixel.framesFailedGreen = 0;
    s.pixel.framesFailedBlue = 0x80000000u;
    s.pixel.pixelsFailedRed = 1234567890123ull;
    s.pixel.pixelsFailedGreen = 0;
    s.pixel.pixelsFailedBlue = 0x8000000000000000ull;
    s.pixel.failingBitsRed = 0x3F0;
    s.pixel.failingBitsGreen = 0;
    s.pixel.failingBitsBlue = 0xFFFF;
    s.pixel.framesFailedTotal = 8;
    s.pixel.framesCheckedTotal = 4294967295u;
    return s;
}

const std::string kCrcBlock =
    "\"Frame compare results\",,,,\r\n"
    ",,,,\r\n"
    ",,\"Frames\",,\r\n"
    ",\"Failed Red\",1,,\r\n"
    ",\"Failed Green\",22,,\r\n"
    ",\"Failed Blue\",333,,\r\n"
    ",,,,\r\n"
    ",\"Failed total\",356,,\r\n"
    ",\"Checked total\",1000000,,\r\n";

// Unsigned counters read as such, also from 2^31 and 2^63 on.
const std::string kPixelBlock =
    ",,,,\r\n"
    "\"Pixel compare results\",,,,\r\n"
    ",,,,\r\n"
    ",,\"Frames\",\"Pixels\",\"Bit Pattern\"\r\n"
    ",\"Red\",7,1234567890123,001111110000\r\n"
    ",\"Green\",0,0,000000000000\r\n"
    ",\"Blue\",2147483648,9223372036854775808,111111111111\r\n"
    ",,,,\r\n"
    ",\"Failed total\",8,,\r\n"
    ",\"Checked total\",4294967295,,\r\n";

}  // namespace

TEST(CompareResults, CountsShortenFromAMillionOn)
{
    struct Case {
        uint64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {999999, "999999"},
        {1000000, "1000 k"},
        {1999999, "1999 k"},
        {999999999, "999999 k"},
        {1000000000, "1000 M"},
        {999999999999ull, "999999 M"},
        {1000000000000ull, "1000 B"},
        {UINT64_MAX, "18446744073 B"},
        // A CRC counter is sign-extended before it is shown.
        {static_cast<uint64_t>(int64_t{-1}), "18446744073 B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCount(c.value), c.text) << c.value;
}

TEST(CompareResults, BitPatternsShowTheLowBitsMostSignificantFirst)
{
    struct Case {
        uint32_t value;
        int n;
        const char* text;
    };
    const Case cases[] = {
        {0x3F0, 12, "001111110000"},
        {0xFFFF, 12, "111111111111"},
        {0x801, 12, "100000000001"},
        {1, 1, "1"},
        {5, 0, ""},
        {0x80000001u, 32, "10000000000000000000000000000001"},
        {0xFFFFFFFFu, 33, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBitPattern(c.value, c.n), c.text) << c.value << " " << c.n;
}

TEST(CompareResults, SectionRule)
{
    struct Case {
        std::optional<int> device;
        CompareModes modes;  // reference, previous, pixel
        bool crc, pixel;
    };
    const Case cases[] = {
        {std::nullopt, {false, false, false}, true, false},
        {std::nullopt, {false, false, true}, true, true},
        {CARD_TYPE_LVDS_ARRAY4, {true, false, false}, false, false},
        {CARD_TYPE_LVDS_ARRAY4, {true, true, false}, true, false},
        {CARD_TYPE_LVDS_ARRAY4, {false, false, true}, false, true},
        {CARD_TYPE_LVDS_ARRAY2, {true, false, false}, true, false},
        {DEVICE_TYPE_HDMI_DVI, {true, false, true}, true, true},
        {DEVICE_TYPE_HDMI_DVI, {false, true, false}, true, false},
        {DEVICE_TYPE_HDMI_DVI, {false, false, true}, false, true},
        {DEVICE_TYPE_DP, {false, false, false}, false, false},
    };
    for (const Case& c : cases) {
        const CompareSections s = SectionsShown(c.device, c.modes);
        EXPECT_EQ(s.crc, c.crc) << c.device.value_or(-1) << c.modes.compareToReference << c.modes.compareToPrevious;
        EXPECT_EQ(s.pixel, c.pixel) << c.device.value_or(-1) << c.modes.pixelCompare;
    }
}

TEST(CompareResults, FileHoldsTheBlocksOfTheShownSectionsWithRawValues)
{
    const CompareSnapshot s = Sample();
    EXPECT_EQ(CompareResultsCsv({true, false}, s), kCrcBlock);
    EXPECT_EQ(CompareResultsCsv({false, true}, s), kPixelBlock);
    EXPECT_EQ(CompareResultsCsv({true, true}, s), kCrcBlock + kPixelBlock);
    EXPECT_EQ(CompareResultsCsv({false, false}, s), "");

    CompareSnapshot negative;
    negative.crc = {-1, 0, 0, -1, 2};
    EXPECT_NE(CompareResultsCsv({true, false}, negative).find(",\"Failed Red\",-1,,\r\n"), std::string::npos);
}
