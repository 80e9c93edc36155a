// The texts of the link status rows, from property values.
#include <gtest/gtest.h>

#include "console/linkstatus/LinkStatusText.h"

namespace {

using namespace trv::console;

}  // namespace

TEST(LinkStatusText, HexBytesAreLowerCasePairsSeparatedByOneBlank)
{
    const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
    EXPECT_EQ(FormatHex(bytes, 3), "01 ab ff");
    EXPECT_EQ(FormatHex(bytes, 1), "01");
    EXPECT_EQ(FormatHex(bytes, 0), "");
}

TEST(LinkStatusText, ColourAnd3dTexts)
{
    struct Case {
        int value;
        const char* color;
        const char* format3d;
    };
    const Case cases[] = {
        {0, "RGB", ""},
        {1, "YCbCr 4:2:2", " 3D (Frame packing)"},
        {2, "YCbCr 4:4:4", " 3D (Top-Bottom)"},
        {3, "???", " 3D (Side-by-Side, Half)"},
        {4, "???", " 3D (Side-by-Side, Full)"},
        {7, "???", " 3D (Unknown 7)"},
        {-1, "???", " 3D (Unknown -1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorFormatText(c.value), c.color) << c.value;
        EXPECT_EQ(Format3dText(c.value), c.format3d) << c.value;
    }
}

TEST(LinkStatusText, ScanAndPolarityCharacters)
{
    struct Case {
        int value;
        char scan, polarity;
    };
    for (Case c : {Case{1, 'i', '+'}, Case{0, 'p', '-'}, Case{2, ' ', ' '}, Case{-1, ' ', ' '}}) {
        EXPECT_EQ(ScanChar(c.value), c.scan) << c.value;
        EXPECT_EQ(PolarityChar(c.value), c.polarity) << c.value;
    }
}

TEST(LinkStatusText, VideoStatusByValidity)
{
    LinkVideoStatus s;
    s.frameRate = 599;
    s.colorFormat = 1;
    s.bitsPerColor = 10;
    s.pixelClock = 148352;
    s.width = 1920;
    s.height = 1080;
    struct Case {
        int valid, interlaced, avMute, format3d;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, 0, 0, "1920 x 1080 @ 59.9 Hz, YCbCr 4:2:2,10 bpc, Pixel clock 148.35 MHz"},
        {1, 1, 1, 2,
         "[Muted] 1920 x 1080 @ 59.9 Hz Interlaced, YCbCr 4:2:2,10 bpc, Pixel clock 148.35 MHz 3D (Top-Bottom)"},
        // Only 1 marks a flag.
        {1, 2, 2, 7, "1920 x 1080 @ 59.9 Hz, YCbCr 4:2:2,10 bpc, Pixel clock 148.35 MHz 3D (Unknown 7)"},
        {0, 1, 1, 1, "Video unstable or invalid"},
        {2, 0, 0, 0, "N/A"},
        {-1, 0, 0, 0, "N/A"},
    };
    for (const Case& c : cases) {
        s.videoValid = c.valid;
        s.interlaced = c.interlaced;
        s.avMute = c.avMute;
        s.format3d = c.format3d;
        EXPECT_EQ(VideoStatusText(s), c.text);
    }
}

TEST(LinkStatusText, SyncDetailsNameTheTimingAndShowTheMeasuredValues)
{
    SyncTiming s{148500000, 44, 88, 148, 1920, 2200, 5, 4, 36, 1080, 1125, 0, 60000, 1, 1};
    EXPECT_EQ(
        SyncDetailsText(s),
        "(VIC: 16) 1920 x 1080p, 60.00 Hz. HS: (+) 44, HFP: 88, HBP: 148, HTOT: 2200, VS: (+) 5, VFP: 4, VBP: 36, "
        "VTOT: 1125");
    s.pixelClock = 147000000;
    EXPECT_EQ(SyncDetailsText(s).substr(0, 24), "(VIC: NONE) 1920 x 1080p");
    // A value that is neither 0 nor 1 shows a blank; as a polarity it counts as negative.
    s = SyncTiming{27000000, 126, 24, 138, 1440, 1728, 3, 2, 19, 576, 625, 1, 50000, 2, -1};
    EXPECT_EQ(SyncDetailsText(s),
              "(VIC: 21,22) 1440 x 576i, 50.00 Hz. HS: ( ) 126, HFP: 24, HBP: 138, HTOT: 1728, VS: ( ) 3, VFP: 2, VBP: "
              "19, VTOT: 625");
    s.interlaced = 2;
    EXPECT_EQ(SyncDetailsText(s).substr(0, 36), "(VIC: NONE) 1440 x 576 , 50.00 Hz. H");
}

TEST(LinkStatusText, MeasuredTimingInTableUnits)
{
    const VicTiming t = MeasuredTiming({74250000, 44, 88, 148, 1920, 2200, 5, 2, 15, 1080, 1125, 1, 60000, 1, 0});
    EXPECT_DOUBLE_EQ(t.pixelClock, 74.25);
    EXPECT_DOUBLE_EQ(t.frameRate, 60.0);
    EXPECT_EQ(t.interlaced, 1);
    EXPECT_EQ(t.hSyncPositive, 1);
    EXPECT_EQ(t.vSyncPositive, 0);
    EXPECT_EQ(t.hFrontPorch, 88);
    EXPECT_EQ(t.vBackPorch, 15);
}

TEST(LinkStatusText, AudioStatus)
{
    EXPECT_EQ(AudioStatusText(false, 48000, 2, 16), "48.0kHz, 2 channels, 16 bits");
    EXPECT_EQ(AudioStatusText(true, 44100, 8, 24), "[Muted] 44.1kHz, 8 channels, 24 bits");
    EXPECT_EQ(AudioStatusText(false, 0, 0, 0), "0.0kHz, 0 channels, 0 bits");
}
