#include "CeaHarness.h"

#include "edid/cea/CeaHdmiLayout.h"

#include <gtest/gtest.h>

namespace {

const std::string kVs = DataBlockPath(0) + "/Vendor specific data block";
const std::string kExt = kVs + "/Extension fields";
const std::string kLatency = kExt + "/Latency fields";
const std::string kVideo = kExt + "/HDMI Video present";

std::vector<uint8_t> Image(const CeaHarness& h)
{
    const auto b = h.Bytes();
    const int length = b[4] & 0x1F;
    return std::vector<uint8_t>(b.begin() + 4, b.begin() + 5 + length);
}

void ExpectReparsesSame(CeaHarness& h, const std::string& step)
{
    CeaHarness again;
    ASSERT_EQ(again.Add(h.Bytes()), 0) << step;
    EXPECT_EQ(again.Fields(), h.Fields()) << step;
    EXPECT_TRUE(ChecksumGood(h.Bytes())) << step;
}

struct Step {
    const char* name;
    std::string path;
    int value;
    std::vector<uint8_t> image;
};

TEST(CeaHdmi, GrowsAndShrinksThroughEveryOptionalSection)
{
    CeaHarness h;
    h.Add(MakeCea({{0x63, 0x00, 0x00, 0x00}}, {}, 0));
    const std::string k3d = kVideo + "/Additional 3D format info";
    const Step steps[] = {
        {"HDMI", kVs, 0, {0x65, 0x03, 0x0C, 0x00, 0x00, 0x00}},
        {"extension fields", kExt, 1, {0x68, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"2 latency", kLatency, 1, {0x6A, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}},
        {"4 latency", kLatency, 2, {0x6C, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00}},
        {"HDMI video", kVideo, 1, {0x6E, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0, 0, 0, 0, 0x00, 0x00}},
        {"2 HDMI VICs",
         kVideo + "/HDMI_VIC_LEN",
         2,
         {0x70, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x00}},
        {"3D all and mask", kVideo + "/3D_Multi_preset", 2, {0x74, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0, 0,
                                                             0,    0,    0x40, 0x44, 0,    0,    0,    0,    0,    0}},
        {"one 3D entry", k3d, 1, {0x75, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0, 0,
                                  0,    0,    0x40, 0x45, 0,    0,    0,    0,    0,    0, 0}},
        {"side by side", k3d + "/3D_Structure_1", 2, {0x76, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0,    0, 0,
                                                      0,    0x40, 0x46, 0,    0,    0,    0,    0,    0,    0x08, 0}},
        {"frame packing", k3d + "/3D_Structure_1", 0, {0x75, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0, 0,
                                                       0,    0,    0x40, 0x45, 0,    0,    0,    0,    0,    0, 0}},
        {"no 3D entries", k3d, 0, {0x74, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0, 0,
                                   0,    0,    0x40, 0x44, 0,    0,    0,    0,    0,    0}},
        {"no 3D all",
         kVideo + "/3D_Multi_preset",
         0,
         {0x70, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x00}},
        {"no HDMI VICs",
         kVideo + "/HDMI_VIC_LEN",
         0,
         {0x6E, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0, 0, 0, 0, 0x00, 0x00}},
        {"no HDMI video", kVideo, 0, {0x6C, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00}},
        {"no latency", kLatency, 0, {0x68, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"no extension fields", kExt, 0, {0x65, 0x03, 0x0C, 0x00, 0x00, 0x00}},
        {"other vendor", kVs, 1, {0x63, 0x00, 0x00, 0x00}},
    };
    for (const Step& s : steps) {
        h.SetInt(s.path, s.value);
        EXPECT_EQ(Image(h), s.image) << s.name;
        ExpectReparsesSame(h, s.name);
    }
}

TEST(CeaHdmi, FieldsKeepTheirBytesWhileSectionsMove)
{
    const std::vector<uint8_t> vsdb = {0x6F, 0x03, 0x0C, 0x00, 0x12, 0x34, 0x78, 0x3C,
                                       0xE3, 0x0B, 0x0C, 0x0D, 0x0E, 0x80, 0x20, 0x01};
    CeaHarness h;
    h.Add(MakeCea({vsdb}));
    EXPECT_EQ(h.Text(kVs + "/Component physical address"), "1.2.3.4");
    EXPECT_EQ(h.Text(kExt + "/Max TMDS Clock rate"), "300");
    EXPECT_EQ(h.Text(kLatency + "/Interlaced Audio Latency"), "26");
    EXPECT_EQ(h.Text(kVideo + "/HDMI_VIC_LEN/VIC_0"), "3840x2160p 29.97Hz/30Hz 16:9");
    h.SetInt(kLatency, 1);
    EXPECT_EQ(Image(h), (std::vector<uint8_t>{0x6D, 0x03, 0x0C, 0x00, 0x12, 0x34, 0x78, 0x3C, 0xA3, 0x0B, 0x0C, 0x80,
                                              0x20, 0x01}));
    EXPECT_EQ(h.Text(kLatency + "/Any Audio Latency"), "22");
    EXPECT_EQ(h.Text(kVideo + "/3D_present"), "Yes");
    h.SetInt(kVideo + "/HDMI_VIC_LEN/VIC_0", 4);
    EXPECT_EQ(h.Text(kVideo + "/HDMI_VIC_LEN/VIC_0"), "4096x2160p 24Hz 256:135");
    ExpectReparsesSame(h, "latency 4 to 2");
}

TEST(CeaHdmi, RangeAndSpaceRefusals)
{
    const std::vector<uint8_t> vsdb = {0x68, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x3C, 0x00};
    CeaHarness h;
    h.Add(MakeCea({vsdb}));
    const auto before = h.Bytes();
    h.SetInt(kExt + "/Max TMDS Clock rate", 1281);
    EXPECT_TRUE(h.HasMessage("Out of range - Possible range 0-1275MHz"));
    h.SetInt(kExt + "/Max TMDS Clock rate", -5);
    h.SetText(kVs + "/Component physical address", "16.0.0.0");
    EXPECT_TRUE(h.HasMessage("Address value out of range - Each address value must be in range 0-15"));
    h.SetText(kVs + "/Component physical address", "");
    EXPECT_TRUE(h.HasMessage("Invalid address - Format must be A.B.C.D"));
    EXPECT_EQ(h.Bytes(), before);

    h.SetInt(kExt + "/Max TMDS Clock rate", 1273);
    EXPECT_TRUE(h.HasMessage("Precision - Max TMDS clock must be divisble by 5"));
    EXPECT_EQ(h.Bytes()[4 + 7], 254);
    h.SetText(kVs + "/Component physical address", "1.2.3");
    EXPECT_EQ(h.Text(kVs + "/Component physical address"), "1.1.2.3");

    h.SetInt(kVideo, 1);
    h.SetInt(kVideo + "/HDMI_VIC_LEN", 8);
    EXPECT_TRUE(h.HasMessage("Out of range - Possible range 0-7"));
    h.SetInt(kVideo + "/HDMI_VIC_LEN", 7);
    h.SetInt(kVideo + "/3D_Multi_preset", 2);
    h.SetInt(kVideo + "/Additional 3D format info", 10);
    h.messages.clear();
    h.SetInt(kVideo + "/Additional 3D format info", 12);
    EXPECT_TRUE(h.HasMessage("Insufficient space - VSDB max. length (31 bytes) Exceeded by 2 bytes"));
    EXPECT_EQ(h.Bytes()[4] & 0x1F, 31);
    ExpectReparsesSame(h, "full block");
}

// A malformed block whose lengths claim more than it holds never loses the
// bytes in front of the area a resize removes.
TEST(CeaHdmi, ResizeNeverCutsBeforeItsArea)
{
    const std::vector<uint8_t> vsdb = {0x6A, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x3C, 0x20, 0x00, 0xFF};
    CeaHarness h;
    h.Add(MakeCea({vsdb}));
    h.SetInt(kVideo, 0);
    EXPECT_EQ(Image(h), (std::vector<uint8_t>{0x68, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x3C, 0x00}));

    uint8_t image[36] = {0x68, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x3C, 0xC0};
    EXPECT_EQ(hdmi::Resize(image, 9, 4, 0), 8);
    EXPECT_EQ(image[8], 0xC0);
    EXPECT_EQ(hdmi::Resize(image, 12, 0, 2), -1);
    EXPECT_EQ(hdmi::ResizedLength(image, 9, 0, 30), 38);
}

TEST(CeaHdmi, AdditionalEntriesShrinkOnlyByWholeEntries)
{
    // 3D_Multi 0, three entries: side-by-side with detail, frame packing.
    const std::vector<uint8_t> vsdb = {0x6D, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00,
                                       0x3C, 0x20, 0x80, 0x03, 0x18, 0x10, 0x20};
    CeaHarness h;
    h.Add(MakeCea({vsdb}));
    const std::string k3d = kVideo + "/Additional 3D format info";
    EXPECT_EQ(h.Text(k3d), "3");
    EXPECT_EQ(h.Text(k3d + "/3D_Structure_1"), "Side-by-Side (Half)");
    EXPECT_EQ(h.Text(k3d + "/3D_Structure_1/3D_Detail_X"), "1");
    EXPECT_EQ(h.Text(k3d + "/2D_VIC_Order_2"), "2");
    h.SetInt(k3d, 1);
    EXPECT_TRUE(h.HasMessage("Structural sanity test: Length 1 is invalid for this structure."));
    h.SetInt(k3d, 2);
    EXPECT_EQ(Image(h),
              (std::vector<uint8_t>{0x6C, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x3C, 0x20, 0x80, 0x02, 0x18, 0x10}));
    ExpectReparsesSame(h, "one entry left");
}

TEST(CeaHdmi, OtherVendorShowsIdentifierAndPayload)
{
    CeaHarness h;
    h.Add(MakeCea({{0x66, 0x11, 0x22, 0x33, 0x01, 0x02, 0x03}}));
    EXPECT_EQ(h.Text(kVs + "/IEEE registration Identification"), "0x332211");
    EXPECT_EQ(h.Text(kVs + "/Payload size/Payload Byte 2"), "3");
    h.SetInt(kVs + "/Payload size", 3);
    EXPECT_TRUE(h.HasMessage("Out of range - Possible range 4-31"));
    h.SetInt(kVs + "/Payload size", 4);
    EXPECT_EQ(Image(h), (std::vector<uint8_t>{0x64, 0x11, 0x22, 0x33, 0x01}));
}

}  // namespace

namespace {

// Turning the extension fields on in a block that already holds byte 6 (and
// 7) keeps those bytes; only the bytes the block gains start at zero.
TEST(CeaHdmi, ExtensionFieldsKeepPartialBytes)
{
    CeaHarness h;
    h.Add(MakeCea({{0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x78, 0x3C}}));
    EXPECT_EQ(h.Text(kExt), "[Partial]Yes");
    EXPECT_EQ(h.Text(kExt + "/Max TMDS Clock rate"), "300");
    h.SetInt(kExt, 1);
    EXPECT_EQ(Image(h), (std::vector<uint8_t>{0x68, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x78, 0x3C, 0x00}));
    EXPECT_EQ(h.Text(kExt + "/Latency fields"), "No latency fields");
    ExpectReparsesSame(h, "extension fields completed");
}

}  // namespace

namespace {

TEST(CeaHdmi, ResizeTable)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> before;
        std::string path;
        int value;
        std::vector<uint8_t> after;
        // The walk finds a kept second byte as a new entry, which the open
        // tree shows only once the list is rebuilt.
        bool sameTree = true;
    };
    const std::string video = kVideo;
    const Case cases[] = {
        {"latency 01 taken as two bytes: choosing two changes nothing",
         {0x6C, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x60, 0x05, 0x06, 0x00, 0x00},
         kLatency,
         1,
         {0x6C, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x60, 0x05, 0x06, 0x00, 0x00}},
        {"latency 01: none removes bytes 9 and 10",
         {0x6C, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x60, 0x05, 0x06, 0x00, 0x00},
         kLatency,
         0,
         {0x6A, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00}},
        {"3D_Multi 2 to 1 drops the mask, entries move up",
         {0x6F, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x40, 0x05, 0x01, 0x41, 0xAA, 0x55, 0x16},
         video + "/3D_Multi_preset",
         1,
         {0x6D, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x20, 0x03, 0x01, 0x41, 0x16}},
        {"HDMI_VIC_LEN 3 to 1 drops two VICs, 3D bytes move up",
         {0x6E, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x61, 0x01, 0x02, 0x03, 0x16},
         video + "/HDMI_VIC_LEN",
         1,
         {0x6C, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x21, 0x01, 0x16}},
        {"an invalid two-byte entry changed to frame packing keeps its second byte",
         {0x6C, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x02, 0x19, 0x30},
         video + "/Additional 3D format info/3D_Structure_1",
         0,
         {0x6C, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x02, 0x10, 0x30},
         false},
    };
    for (const Case& c : cases) {
        CeaHarness h;
        ASSERT_EQ(h.Add(MakeCea({c.before})), 0) << c.what;
        h.SetInt(c.path, c.value);
        EXPECT_EQ(Image(h), c.after) << c.what;
        if (c.sameTree)
            ExpectReparsesSame(h, c.what);
    }

    CeaHarness h;
    h.Add(MakeCea({cases[0].before}));
    EXPECT_EQ(h.Text(kLatency), "Invalid setting");
    EXPECT_FALSE(h.Find(kLatency)->HasChildren());
    // With bits 01 the video part starts at byte 11.
    EXPECT_EQ(h.Text(kVideo + "/Image_size"), "No additional Info");
    EXPECT_EQ(h.Text(kVideo + "/3D_present"), "No");
    CeaHarness invalid;
    invalid.Add(MakeCea({cases[4].before}));
    EXPECT_EQ(invalid.Text(kVideo + "/Additional 3D format info/3D_Structure_1"), "Invalid");
}

}  // namespace
