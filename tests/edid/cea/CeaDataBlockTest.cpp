#include "CeaHarness.h"

#include "edid/cea/CeaTables.h"

#include <gtest/gtest.h>

namespace {

const std::string kDb = DataBlockPath(0);

std::vector<uint8_t> Image(const CeaHarness& h)
{
    const auto b = h.Bytes();
    const int length = b[4] & 0x1F;
    return std::vector<uint8_t>(b.begin() + 4, b.begin() + 5 + length);
}

void ExpectReparsesSame(CeaHarness& h)
{
    CeaHarness again;
    ASSERT_EQ(again.Add(h.Bytes()), 0);
    EXPECT_EQ(again.Fields(), h.Fields());
    EXPECT_TRUE(ChecksumGood(h.Bytes()));
}

struct Shown {
    std::string path;
    std::string text;
};

void ExpectShown(CeaHarness& h, const std::vector<Shown>& rows, const char* what)
{
    for (const Shown& r : rows)
        EXPECT_EQ(h.Text(kDb + r.path), r.text) << what << ": " << r.path;
}

TEST(CeaDataBlocks, DecodeByKind)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        std::vector<Shown> shown;
    };
    const Case cases[] = {
        {"PCM audio",
         {0x23, 0x09, 0x07, 0x07},
         {{"", "Audio"},
          {"/Audio Data Block count", "1"},
          {"/Audio Data Block count/Audio Format", "PCM"},
          {"/Audio Data Block count/Audio Format/Maximum number of channels", "2"},
          {"/Audio Data Block count/Audio Format/48 kHz samplerate", "Yes"},
          {"/Audio Data Block count/Audio Format/96 kHz samplerate", "No"},
          {"/Audio Data Block count/Audio Format/24 bits per sample", "Yes"},
          {"/Audio Data Block count/Audio Format/Reserved bits", "Good"}}},
        {"extended audio",
         {0x23, 0x7F, 0x07, 0x1C},
         {{"/Audio Data Block count/Audio Format", "Extended"},
          {"/Audio Data Block count/Audio Format/Extended audio format", "MPEG Surround"},
          {"/Audio Data Block count/Audio Format/Reserved bits", "Bad"}}},
        {"video",
         {0x43, 0x90, 0x05, 0x00},
         {{"/Short video descriptor count", "3"},
          {"/Short video descriptor count/Short video desc 0/Native mode", "Yes"},
          {"/Short video descriptor count/Short video desc 0/Video mode", "1920x1080p 59.94Hz/60Hz 16:9"},
          {"/Short video descriptor count/Short video desc 1/Video mode", "1920x1080i 59.94Hz/60Hz 16:9"},
          {"/Short video descriptor count/Short video desc 2/Video mode", "Index reference out of range"}}},
        {"speaker allocation",
         {0x83, 0x4F, 0x07, 0x00},
         {{"/FLW/FRW", "No"}, {"/RLC/RRC", "Yes"}, {"/FL/FR", "Yes"}, {"/FCH", "Yes"}, {"/Reserved bits", "Good"}}},
        {"VESA DTC",
         {0xA4, 0x01, 0x02, 0x03, 0x04},
         {{"/[Not supported] VESA DTC", "4"},
          {"/[Not supported] VESA DTC/Data Byte 0", "2"},
          {"/[Not supported] VESA DTC/Data Byte 1", "3"},
          {"/[Not supported] VESA DTC/Data Byte 2", "<missing " + kDb +
                                                        "/[Not supported] "
                                                        "VESA DTC/Data "
                                                        "Byte 2>"}}},
        {"video capability",
         {0xE2, 0x00, 0xC9},
         {{"", "Video capability"},
          {"/PT Overscan / Underscan behaviour", "No Data"},
          {"/IT Overscan / Underscan behaviour", "Always Underscanned"},
          {"/CE Overscan / Underscan behaviour", "Always Overscanned"}}},
        {"vendor specific video",
         {0xE8, 0x01, 0x03, 0x0C, 0x00, 0x11, 0x22, 0x33, 0x44},
         {{"/IEEE Registration Identifier", "0x000c03"},
          {"/Payload size", "8"},
          {"/Payload size/Payload Byte 3", "68"}}},
        {"colorimetry",
         {0xE3, 0x05, 0x21, 0x00},
         {{"/SD Colorimetry [IEC 61966-2-4]", "Yes"}, {"/Reserved bits", "Bad"}}},
        {"misc audio",
         {0xE6, 0x10, 1, 2, 3, 4, 5},
         {{"", "CEA Misc. audio"},
          {"/[Not supported] CEA Misc audio", "4"},
          {"/[Not supported] CEA Misc audio/Data Byte 3", "4"}}},
    };
    for (const Case& c : cases) {
        CeaHarness h;
        ASSERT_EQ(h.Add(MakeCea({c.block})), 0) << c.what;
        ExpectShown(h, c.shown, c.what);
        EXPECT_EQ(Image(h), c.block) << c.what;
    }
}

struct Edit {
    const char* what;
    std::vector<uint8_t> block;
    std::string path;
    ECVariant value;
    std::vector<uint8_t> after;
    const char* message;  // expected refusal or warning, or null
};

TEST(CeaDataBlocks, EditsWriteTheirBitsAndRepack)
{
    const std::string sad = "/Audio Data Block count/Audio Format";
    const Edit edits[] = {
        {"format PCM to AC-3 keeps bytes",
         {0x23, 0x09, 0x07, 0x07},
         sad,
         ECVariant::OfInt(1),
         {0x23, 0x11, 0x07, 0x07},
         nullptr},
        {"bit rate rounds down",
         {0x23, 0x11, 0x07, 0x07},
         sad + "/Max. Bitrate",
         ECVariant::OfInt(1001),
         {0x23, 0x11, 0x07, 125},
         nullptr},
        {"bit rate range",
         {0x23, 0x11, 0x07, 0x07},
         sad + "/Max. Bitrate",
         ECVariant::OfInt(2041),
         {0x23, 0x11, 0x07, 0x07},
         "Out of range - Possible range 0-2040 kHz"},
        {"channels",
         {0x23, 0x09, 0x07, 0x07},
         sad + "/Maximum number of channels",
         ECVariant::OfInt(8),
         {0x23, 0x0F, 0x07, 0x07},
         nullptr},
        {"channels range",
         {0x23, 0x09, 0x07, 0x07},
         sad + "/Maximum number of channels",
         ECVariant::OfInt(9),
         {0x23, 0x09, 0x07, 0x07},
         "Out of range - Possible range 1-8"},
        {"two SADs",
         {0x23, 0x09, 0x07, 0x07},
         "/Audio Data Block count",
         ECVariant::OfInt(2),
         {0x26, 0x09, 0x07, 0x07, 0, 0, 0},
         nullptr},
        {"extension code keeps low bits",
         {0x23, 0x7F, 0x07, 0x0D},
         sad + "/Extended audio format",
         ECVariant::OfInt(2),
         {0x23, 0x7F, 0x07, 0x1D},
         nullptr},
        {"VIC keeps native bit",
         {0x41, 0x90},
         "/Short video descriptor count/Short video desc 0/Video mode",
         ECVariant::OfInt(3),
         {0x41, 0x84},
         nullptr},
        {"speaker repair keeps FCH, TC, FLH/FRH",
         {0x83, 0x01, 0xFF, 0x01},
         "/Reserved bits",
         ECVariant::OfInt(0),
         {0x83, 0x01, 0x07, 0x00},
         nullptr},
        {"HDMI VSDB from a fresh vendor block",
         {0x63, 0, 0, 0},
         "/Vendor specific data block",
         ECVariant::OfInt(0),
         {0x65, 0x03, 0x0C, 0x00, 0x00, 0x00},
         nullptr},
        {"PT both",
         {0xE2, 0x00, 0xC9},
         "/PT Overscan / Underscan behaviour",
         ECVariant::OfInt(3),
         {0xE2, 0x00, 0xF9},
         nullptr},
        {"vendor video payload size",
         {0xE8, 0x01, 0x03, 0x0C, 0x00, 0x11, 0x22, 0x33, 0x44},
         "/Payload size",
         ECVariant::OfInt(3),
         {0xE8, 0x01, 0x03, 0x0C, 0x00, 0x11, 0x22, 0x33, 0x44},
         "Out of range - Possible range 4-31"},
        {"identifier",
         {0xE4, 0x11, 0x00, 0x00, 0x00},
         "/IEEE Registration Identifier",
         ECVariant::OfInt(0x00D046),
         {0xE4, 0x11, 0x46, 0xD0, 0x00},
         nullptr},
        {"colorimetry repair",
         {0xE3, 0x05, 0x21, 0xF0},
         "/Reserved bits",
         ECVariant::OfInt(0),
         {0xE3, 0x05, 0x01, 0x00},
         nullptr},
        {"metadata profile",
         {0xE3, 0x05, 0x01, 0x00},
         "/Metadata profile (3)",
         ECVariant::OfInt(1),
         {0xE3, 0x05, 0x01, 0x08},
         nullptr},
        {"raw size",
         {0xE6, 0x10, 1, 2, 3, 4, 5},
         "/[Not supported] CEA Misc audio",
         ECVariant::OfInt(0),
         {0xE2, 0x10, 1},
         nullptr},
        {"data byte range",
         {0xE6, 0x10, 1, 2, 3, 4, 5},
         "/[Not supported] CEA Misc audio/Data Byte 0",
         ECVariant::OfInt(256),
         {0xE6, 0x10, 1, 2, 3, 4, 5},
         "Out of range - Possible range 0-255"},
    };
    for (const Edit& e : edits) {
        CeaHarness h;
        ASSERT_EQ(h.Add(MakeCea({e.block})), 0) << e.what;
        h.messages.clear();
        h.Set(kDb + e.path, e.value);
        EXPECT_EQ(Image(h), e.after) << e.what;
        if (e.message)
            EXPECT_TRUE(h.HasMessage(e.message)) << e.what;
        else
            EXPECT_TRUE(h.messages.empty()) << e.what << ": " << h.messages.front().second;
        ExpectReparsesSame(h);
    }
}

TEST(CeaDataBlocks, TypeListWritesDefaultImages)
{
    const std::vector<std::vector<uint8_t>> images = {
        {0x23, 0, 0, 0},
        {0x41, 0},
        {0x63, 0, 0, 0},
        {0x83, 0, 0, 0},
        {0xA1, 0},
        {0xE2, 0x00, 0x00},
        {0xE1, 0x01},
        {0xE3, 0x05, 0x00, 0x00},
        {0xE1, 0x10},
        {0xE1, 0x11},
        std::vector<uint8_t>(kDefaultVddiImage, kDefaultVddiImage + 32),
    };
    for (size_t item = 0; item < images.size(); ++item) {
        CeaHarness h;
        h.Add(MakeCea({{0x41, 0x10}}, {}, 0x01));
        h.SetInt(kDb, static_cast<int>(item));
        EXPECT_EQ(Image(h), images[item]) << item;
        ExpectReparsesSame(h);
    }
}

TEST(CeaDataBlocks, DisplayDeviceBlockDecodesItsDefault)
{
    CeaHarness h;
    h.Add(MakeCea({std::vector<uint8_t>(kDefaultVddiImage, kDefaultVddiImage + 32)}));
    ExpectShown(h,
                {{"", "RESERVED (VESA Video Display Device Information data block)"},
                 {"/Interface Type", "Display Port"},
                 {"/Interface Type/Lanes / Channels", "2"},
                 {"/Version", "1.1"},
                 {"/Content protection support", "DPCP (DisplayPort)"},
                 {"/Minimum lane/channel clock frequency", "0"},
                 {"/Maximum lane/channel clock frequency", "0"},
                 {"/Native horizontal resolution", "2560"},
                 {"/Native Vertical resolution", "1600"},
                 {"/Aspect Ratio", "1.60:1"},
                 {"/Default orientation", "Landscape"},
                 {"/Rotation capabilites", "90 degrees clockwise"},
                 {"/'Zero pixel' position", "Upper left corner"},
                 {"/Scan direction", "Scan along long axis"},
                 {"/Subpixel information (Layout/Configuration)", "(10) Five subpixels (Order as with chromasity)"},
                 {"/Horizontal pixel pitch", "0.24"},
                 {"/Vertical pixel pitch", "0.24"},
                 {"/Misc. display caps./Temporal dithering", "Yes"},
                 {"/Misc. display caps./Direct drive", "No"},
                 {"/Misc. display caps./Overdrive not recommended", "Yes"},
                 {"/Misc. display caps./Reserved bits", "Good"},
                 {"/Audio flags/Audio support on video interface", "Yes"},
                 {"/Audio delay", "6"},
                 {"/Framerate conversion", "Double buffering or similar"},
                 {"/Framerate deviation", "15"},
                 {"/Native framerate", "60"},
                 {"/Interface colordepth", "8"},
                 {"/Display colordepth", "8"},
                 {"/Number of additional primary colors", "2"},
                 {"/Number of additional primary colors/Primary color 4, X coordinate", "0.146"},
                 {"/Number of additional primary colors/Primary color 4, Y coordinate", "0.289"},
                 {"/Number of additional primary colors/Primary color 5, X coordinate", "0.492"},
                 {"/Number of additional primary colors/Primary color 5, Y coordinate", "0.466"},
                 {"/Response time direction", "White to black"},
                 {"/Response time", "12"},
                 {"/Horizontal overscan", "5"},
                 {"/Vertical overscan", "7"}},
                "default display device block");
}

TEST(CeaDataBlocks, DisplayDeviceBlockEdits)
{
    const std::vector<uint8_t> vddi(kDefaultVddiImage, kDefaultVddiImage + 32);
    struct Case {
        const char* path;
        ECVariant value;
        int byte;
        int stored;  // -1: refused with message
        const char* message;
    };
    const Case cases[] = {
        {"/Version", ECVariant::OfText("2"), 3, 0x20, nullptr},
        {"/Version", ECVariant::OfText("1.15"), 3, 0x1F, nullptr},
        {"/Version", ECVariant::OfText("1.16"), 3, -1, "Revision out of range - Possible range 0-15"},
        {"/Version", ECVariant::OfText("16.0"), 3, -1, "Version out of range - Possible range 0-15"},
        {"/Aspect Ratio", ECVariant::OfText("16:9"), 11, 78, nullptr},
        {"/Aspect Ratio", ECVariant::OfText("4:3"), 11, 33, nullptr},
        {"/Aspect Ratio", ECVariant::OfText("3.55:1"), 11, 255, nullptr},
        {"/Aspect Ratio", ECVariant::OfText("16"), 11, -1, "Invalid Aspect ratio - Enter aspect as <value>:<value>"},
        {"/Aspect Ratio", ECVariant::OfText("9:16"), 11, -1, "The left value must be greater than right value"},
        {"/Native horizontal resolution", ECVariant::OfInt(1920), 7, 0x80, nullptr},
        {"/Native horizontal resolution", ECVariant::OfInt(65536), 7, -1, "Out of range - Possible range 0-65535"},
        {"/Horizontal pixel pitch", ECVariant::OfReal(0.29), 14, 29, nullptr},
        {"/Horizontal pixel pitch", ECVariant::OfReal(2.56), 14, -1, "Out of range - Possible range 0.00-2.55mm"},
        {"/Audio delay", ECVariant::OfInt(100), 18, 0xB2, nullptr},
        {"/Audio delay", ECVariant::OfInt(-100), 18, 0x32, nullptr},
        {"/Audio delay", ECVariant::OfInt(0), 18, 0x80, nullptr},
        {"/Interface Type", ECVariant::OfInt(6), 2, 0x61, nullptr},
        {"/Interface Type", ECVariant::OfInt(0), 2, 0x00, nullptr},
        {"/Horizontal overscan", ECVariant::OfInt(9), 31, 0x97, nullptr},
        {"/Maximum lane/channel clock frequency", ECVariant::OfInt(1024), 6, -1,
         "Out of range - Possible range 0-1023MHz"},
        {"/'Zero pixel' position", ECVariant::OfInt(3), 12, 0x1D, nullptr},
        // Bit ranges name their range, with the unit only where the hint writes it next to the number.
        {"/Content protection support", ECVariant::OfInt(4), 4, -1, "Out of range - Possible range 0-3"},
        {"/Scan direction", ECVariant::OfInt(3), 12, -1, "Out of range - Possible range 0-2"},
        {"/Minimum lane/channel clock frequency", ECVariant::OfInt(64), 5, -1, "Out of range - Possible range 0-63MHz"},
        {"/Framerate deviation", ECVariant::OfInt(64), 19, -1, "Out of range - Possible range 0-63"},
        {"/Response time", ECVariant::OfInt(128), 30, -1, "Out of range - Possible range 0-127ms"},
        {"/Vertical overscan", ECVariant::OfInt(-1), 31, -1, "Out of range - Possible range 0-15%"},
        {"/Number of additional primary colors/Primary color 4, X coordinate", ECVariant::OfReal(0.5), 24, 0x80,
         nullptr},
        {"/Number of additional primary colors/Primary color 4, X coordinate", ECVariant::OfReal(1.0), 24, 0xFF,
         nullptr},
        {"/Number of additional primary colors", ECVariant::OfInt(0), 24, 0, nullptr},
        {"/Number of additional primary colors", ECVariant::OfInt(4), 23, -1, "Out of range - Possible range 0-3"},
    };
    for (const Case& c : cases) {
        CeaHarness h;
        h.Add(MakeCea({vddi}));
        h.messages.clear();
        h.Set(kDb + c.path, c.value);
        const auto image = Image(h);
        if (c.stored < 0) {
            EXPECT_EQ(image, vddi) << c.path;
            EXPECT_TRUE(h.HasMessage(c.message)) << c.path;
        } else {
            EXPECT_EQ(image[c.byte], c.stored) << c.path << " " << c.value.Text;
            EXPECT_TRUE(h.messages.empty()) << c.path;
        }
        ExpectReparsesSame(h);
    }
}

TEST(CeaDataBlocks, InterfaceChoiceRebuildsItsSubfield)
{
    CeaHarness h;
    h.Add(MakeCea({std::vector<uint8_t>(kDefaultVddiImage, kDefaultVddiImage + 32)}));
    h.SetInt(kDb + "/Interface Type", 0);
    EXPECT_EQ(h.Text(kDb + "/Interface Type/Analog interface type"), "15HD/VGA (VESA EDDC std. pinout)");
    h.SetInt(kDb + "/Interface Type", 6);
    EXPECT_FALSE(h.Find(kDb + "/Interface Type")->HasChildren());
    h.SetInt(kDb + "/Number of additional primary colors", 3);
    h.SetInt(kDb + "/Number of additional primary colors", 1);
    const auto image = Image(h);
    EXPECT_EQ(image[22] & 0x0F, 0);
    EXPECT_EQ(image[23] & 0xF0, 0);
    EXPECT_EQ(h.Find(kDb + "/Number of additional primary colors")->GetChildCount(), 3);
    EXPECT_EQ(h.Text(kDb + "/Number of additional primary colors/Reserved bits"), "Good");
}

}  // namespace
