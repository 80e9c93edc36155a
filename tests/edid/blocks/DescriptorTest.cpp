#include "BlockFixture.h"

namespace {

const std::string kD1 = std::string(BlockFixture::kDescriptors) + "Descriptor 1";

std::vector<uint8_t> Tagged(uint8_t tag)
{
    std::vector<uint8_t> d(18, 0);
    d[3] = tag;
    return d;
}

const std::vector<uint8_t> kDefaultDtd = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                          0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};

class DescriptorTest : public BlockFixture {
protected:
    uint8_t* D() { return Bytes() + 54; }
    std::string F(const std::string& field) { return kD1 + "/" + field; }
};

TEST_F(DescriptorTest, TextDescriptor)
{
    const std::vector<uint8_t> name = {0x00, 0x00, 0x00, 0xFC, 0x00, 0x41, 0x42, 0x43, 0x0A,
                                       0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    ASSERT_EQ(Load(WithDescriptor(name)), 0);
    EXPECT_EQ(Text(kD1), "Display product name");
    EXPECT_EQ(Text(F("RESERVED Byte 3")), "OK (0)");
    EXPECT_EQ(Text(F("Display product name")), "ABC");
    SetText(F("Display product name"), "ABCDEFGHIJKLM");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error: String too long - 12 characters MAX"});
    EXPECT_EQ(Text(F("Display product name")), "ABC");
    SetText(F("Display product name"), "ABCDEFGHIJKL");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(D()) + 5, 12), "ABCDEFGHIJKL");
    EXPECT_EQ(D()[17], 0x0A);
    SetText(F("Display product name"), "\xC3\xA9t\xC3\xA9");  // 3 characters, stored one byte each
    EXPECT_EQ(D()[5], 0xE9);
    EXPECT_EQ(D()[8], 0x0A);
    EXPECT_EQ(Text(F("Display product name")), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(ChecksumGood());
    D()[5] = 0x0A;
    D()[8] = 0x20;
    EXPECT_EQ(Text(F("Display product name")), "");
    D()[4] = 7;
    EXPECT_EQ(Text(F("RESERVED Byte 5")), "BAD (7");
    SetInt(F("RESERVED Byte 5"), 0);
    EXPECT_EQ(D()[4], 0);
}

TEST_F(DescriptorTest, TypeChoiceAndRevision)
{
    ASSERT_EQ(Load(WithDescriptor(Tagged(0xFC))), 0);
    TakeMessages();
    SetInt(kD1, 7);  // "Display color management" in a 1.3 block
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Warning: Warning: This type is not valid for current version of parent block"});
    EXPECT_EQ(std::vector<uint8_t>(D(), D() + 18), Tagged(0xF9));
    EXPECT_EQ(Text(kD1), "Display color management [Not valid in this block]");
    EXPECT_EQ(Field(kD1)->GetChildCount(), 1);
    SetInt(kD1, 10);
    EXPECT_EQ(Text(kD1), "Dummy");
    SetInt(kD1, 6);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(D()[3], 0xFA);
    EXPECT_EQ(D()[17], 0x0A);
    SetInt(kD1, 0);
    EXPECT_EQ(std::vector<uint8_t>(D(), D() + 18), kDefaultDtd);
    EXPECT_EQ(Text(kD1), "Detailed Timing Descriptor");
    EXPECT_TRUE(ChecksumGood());

    D()[0] = D()[1] = 0;
    D()[3] = 0x05;
    EXPECT_EQ(Text(kD1), "Manufacturer specific [Not supported]");
    D()[3] = 0x80;
    EXPECT_EQ(Text(kD1), "Undefined [RESERVED]");
    CallRethinkFunction(Field(kD1));
    EXPECT_EQ(Field(kD1)->GetChildCount(), 1);
    EXPECT_EQ(Field(kD1)->GetChild(0)->GetName(), "RESERVED Byte 3");

    codec.ClearBlocks();
    ASSERT_EQ(Load(WithDescriptor(Tagged(0xF9), 4)), 0);
    EXPECT_EQ(Text(kD1), "Display color management");
}

TEST_F(DescriptorTest, ColorPoint)
{
    ASSERT_EQ(Load(WithDescriptor(Tagged(0x10))), 0);
    SetInt(kD1, 5);
    EXPECT_EQ(Text(F("White Point Index Number")), "1");
    EXPECT_EQ(Text(F("White point x-coord")), "0");
    EXPECT_EQ(Text(F("Gamma")), "1");
    EXPECT_EQ(Text(F("RESERVED range")), "Good");
    EXPECT_EQ(Text(F("Second White point definition")), "Undefined");
    EXPECT_EQ(Text(F("Second White point definition/Pt2 RESERVED")), "Good");

    SetReal(F("White point x-coord"), 0.3127);
    EXPECT_EQ(D()[7] * 4 + ((D()[6] >> 2) & 3), 320);
    EXPECT_EQ(Text(F("White point x-coord")), "0.313");
    SetReal(F("White point y-coord"), 1.0);  // rounds to 1024: the largest ten-bit value is kept
    EXPECT_EQ(D()[8], 0xFF);
    EXPECT_EQ(D()[6] & 3, 3);
    D()[9] = 0xFF;
    EXPECT_EQ(Field(F("Gamma"))->GetValue().Text, "");
    EXPECT_EQ(Field(F("Gamma"))->GetInfo().Prefix, "[Undefined]");
    SetReal(F("Gamma"), 2.2);
    EXPECT_EQ(D()[9], 120);
    EXPECT_EQ(Field(F("Gamma"))->GetInfo().Prefix, "");
    TakeMessages();
    SetInt(F("White Point Index Number"), 0);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error: Out of range - Possible range 1 - 255"});

    SetInt(F("Second White point definition"), 0);
    EXPECT_EQ(D()[10], 2);
    SetInt(F("Second White point definition/White Point Index Number"), 1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error: Out of range - Possible range 2 - 255"});
    SetReal(F("Second White point definition/Gamma"), 3.54);
    EXPECT_EQ(D()[14], 254);
    EXPECT_TRUE(ChecksumGood());
    D()[10] = 1;
    EXPECT_EQ(Field(F("Second White point definition"))->GetValue().Text, "Defined");
    EXPECT_EQ(Field(F("Second White point definition"))->GetInfo().Prefix, "[Invalid white point index]");
}

TEST_F(DescriptorTest, StandardTimingDescriptor)
{
    ASSERT_EQ(Load(WithDescriptor(Tagged(0x10))), 0);
    SetInt(kD1, 6);
    const std::string t9 = F("Timing 9");
    EXPECT_EQ(Text(t9), "Undefined");
    EXPECT_FALSE(Field(t9)->HasChildren());
    EXPECT_TRUE(Has(F("Timing 14")));
    EXPECT_EQ(Text(F("RESERVED Byte 17")), "Good");
    SetInt(t9, 0);
    EXPECT_EQ(D()[5], 0xA9);
    EXPECT_EQ(D()[6], 0x40);
    EXPECT_EQ(Text(t9 + "/X-Resolution"), "1600");
    EXPECT_EQ(Text(t9 + "/Y-Resolution"), "1200");
    EXPECT_EQ(Text(t9 + "/Aspect ratio"), "4:3");
    EXPECT_EQ(Text(t9 + "/Refresh rate"), "60");
    TakeMessages();
    SetInt(t9 + "/X-Resolution", 1366);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Warning: Precision - X-Resolution may only be set with precision of 8 pixels"});
    EXPECT_EQ(D()[5], 140);
    EXPECT_EQ(Text(t9 + "/X-Resolution"), "1368");
    SetInt(t9 + "/Aspect ratio", 3);
    EXPECT_EQ(Text(t9 + "/Y-Resolution"), "769");
    EXPECT_TRUE(ChecksumGood());
}

TEST_F(DescriptorTest, DetailedTimingFields)
{
    ASSERT_EQ(Load(WithDescriptor(kDefaultDtd)), 0);
    struct Row {
        const char* field;
        const char* text;
    } rows[] = {{"Pixel Clock", "148500"},
                {"Horizontal addressable video", "1920"},
                {"Horizontal Blanking", "280"},
                {"Vertical addressable video", "1080"},
                {"Vertical blanking", "45"},
                {"Horizontal Front Porch", "88"},
                {"Vertical Front Porch", "4"},
                {"Horizontal pulse width", "44"},
                {"Vertical pulse width", "5"},
                {"Horizontal Video Size", "1600"},
                {"Vertical Video Size", "900"},
                {"Left or Right border", "0"},
                {"Top or Bottom border", "0"},
                {"Interlaced", "No"},
                {"Stereo viewing support", "No Stereo"},
                {"Sync Signal Definition", "Digital"},
                {"Sync Signal Definition/Digital Sync type", "Digital Separate"},
                {"Sync Signal Definition/Digital Sync type/V-Sync polarity", "Positive"},
                {"Sync Signal Definition/H-Sync polarity", "Positive"}};
    for (const Row& r : rows)
        EXPECT_EQ(Text(F(r.field)), r.text) << r.field;

    TakeMessages();
    SetInt(F("Pixel Clock"), 148505);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Error: Precision - Pixel clock may only be set with precision of 10 kHz"});
    EXPECT_EQ(D()[0] + D()[1] * 256, 14850);
    SetInt(F("Pixel Clock"), 5);
    SetInt(F("Pixel Clock"), 655360);
    EXPECT_EQ(TakeMessages().size(), 2u);

    SetInt(F("Horizontal addressable video"), 1280);
    EXPECT_EQ(D()[2], 0x00);
    EXPECT_EQ(D()[4], 0x51);
    EXPECT_EQ(Text(F("Horizontal Blanking")), "280");
    SetInt(F("Vertical Front Porch"), 63);
    EXPECT_EQ(D()[10] >> 4, 0xF);
    EXPECT_EQ((D()[11] >> 2) & 3, 3);
    EXPECT_EQ(Text(F("Vertical pulse width")), "5");
    struct Range {
        const char* field;
        int bad;
        const char* message;
    } ranges[] = {{"Horizontal Video Size", 4096, "Error: Out of range - Possible range 0 - 4095"},
                  {"Horizontal pulse width", 1024, "Error: Out of range - Possible range 0 - 1023"},
                  {"Vertical pulse width", 64, "Error: Out of range - Possible range 0 - 63"},
                  {"Top or Bottom border", 256, "Error: Out of range - Possible range 0 - 255"}};
    for (const Range& r : ranges) {
        SetInt(F(r.field), r.bad);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{r.message}) << r.field;
    }

    D()[17] = 0x1E;
    SetInt(F("Stereo viewing support"), 3);
    EXPECT_EQ(D()[17], 0x3F);
    D()[17] = 0xFF;
    SetInt(F("Stereo viewing support"), 0);
    EXPECT_EQ(D()[17], 0x9E);

    D()[17] = 0x1E;
    SetInt(F("Sync Signal Definition"), 0);
    EXPECT_EQ(D()[17], 0x0E);
    EXPECT_EQ(Text(F("Sync Signal Definition/Analog Sync Type")), "Bipolar analog composity sync");
    EXPECT_EQ(Text(F("Sync Signal Definition/Serrations")), "With serrations");
    EXPECT_EQ(Text(F("Sync Signal Definition/Sync signal")), "Sync on all three RGB video signals");
    EXPECT_TRUE(ChecksumGood());
}

TEST_F(DescriptorTest, RangeLimits)
{
    ASSERT_EQ(Load(WithDescriptor(Tagged(0xFD))), 0);
    EXPECT_EQ(Text(F("Vertical range limit offsets")), "No Offsets");
    EXPECT_EQ(Text(F("Horizontal range limit offsets")), "No Offsets");
    const std::string minV = F("Minimum vertical rate");
    EXPECT_EQ(Text(minV), "[RESERVED VALUE USED] 0");
    EXPECT_EQ(Field(minV)->GetHint(), "1 - 255Hz");
    EXPECT_EQ(Text(F("Maximum pixel clock")), "0");
    EXPECT_EQ(Text(F("Video Timing support")), "Default GTF Supported");
    EXPECT_EQ(Text(F("Video Timing support/RESERVED range")), "BAD");
    SetInt(F("Video Timing support/RESERVED range"), 0);
    EXPECT_EQ(std::vector<uint8_t>(D() + 11, D() + 18),
              (std::vector<uint8_t>{0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}));

    SetInt(F("Vertical range limit offsets"), 2);
    EXPECT_EQ(D()[4] & 3, 3);
    EXPECT_EQ(Field(minV)->GetInfo().Cached.Int, 255);  // re-evaluated through its dependency
    EXPECT_EQ(Field(minV)->GetHint(), "256 - 510Hz");
    SetInt(minV, 300);
    EXPECT_EQ(D()[5], 45);
    TakeMessages();
    SetInt(minV, 255);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error: Out of range - Possible range 256 - 510Hz"});
    SetInt(F("Vertical range limit offsets"), 1);
    EXPECT_EQ(Text(minV), "45");  // code 10: only the maximum carries the offset
    EXPECT_EQ(Text(F("Maximum vertical rate")), "[RESERVED VALUE USED] 255");

    D()[4] = 0xF3;
    SetInt(F("Horizontal range limit offsets"), 1);
    EXPECT_EQ(D()[4], 0x0B);

    SetInt(F("Maximum pixel clock"), 165);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Warning: Warning - Resolution is 10 MHz; Entered value is rounded up."});
    EXPECT_EQ(D()[9], 17);
    EXPECT_EQ(Text(F("Maximum pixel clock")), "170");

    SetInt(F("Video Timing support"), 2);
    EXPECT_EQ(D()[10], 2);
    SetInt(F("Video Timing support/Start break frequency"), 101);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Warning: Warning - Resolution is 2 kHz, Rounding."});
    EXPECT_EQ(D()[12], 51);
    EXPECT_EQ(Text(F("Video Timing support/Start break frequency")), "102");
    SetReal(F("Video Timing support/Curve var. C"), 40.0);
    EXPECT_EQ(D()[13], 80);
    EXPECT_EQ(Text(F("Video Timing support/Curve var. C")), "40.0");

    SetInt(F("Video Timing support"), 3);
    EXPECT_EQ(D()[10], 4);
    EXPECT_FALSE(Has(F("Video Timing support/Start break frequency")));
    const std::string cvt = F("Video Timing support/");
    SetReal(cvt + "Max pixel clock, HI-res", 154);
    EXPECT_EQ(D()[9], 16);
    EXPECT_EQ(D()[12] >> 2, 24);
    EXPECT_EQ(Text(cvt + "Max pixel clock, HI-res"), "154.00");
    SetReal(cvt + "Max pixel clock, HI-res", 2551);
    EXPECT_EQ(TakeMessages().back(), "Error: Out of range - Possible range 10 - 2550 MHz");
    SetInt(cvt + "Maximum active pixels, horizontal", 1921);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Warning: Warning - Resolution is 8 Pixels; rounded to nearest division of 8."});
    EXPECT_EQ(Text(cvt + "Maximum active pixels, horizontal"), "1920");
    SetInt(cvt + "Maximum active pixels, horizontal", 8184);
    EXPECT_EQ((D()[12] & 3) * 256 + D()[13], 1023);
    EXPECT_EQ(D()[12] >> 2, 24);  // the clock bits stay
    SetInt(cvt + "Maximum active pixels, horizontal", 0);
    EXPECT_EQ(Text(cvt + "Maximum active pixels, horizontal"), "0 (Unlimited)");
    SetText(cvt + "CVT Version", "1.1");
    EXPECT_EQ(D()[11], 0x11);
    EXPECT_EQ(Text(cvt + "CVT Version"), "1.1");
    SetText(cvt + "CVT Version", "2");
    EXPECT_EQ(D()[11], 0x20);
    TakeMessages();
    SetText(cvt + "CVT Version", "16.0");
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Error: Major version number out of range - Possible range 0 - 15"});
    EXPECT_TRUE(ChecksumGood());
    // Bytes 11-17 keep the pad written before: the CVT fields read it as it stands.
    EXPECT_EQ(Text(cvt + "Preferred refresh rate"), "32");
    D()[15] = 0xC0;
    D()[17] = 0;
    EXPECT_EQ(Text(cvt + "Preferred Aspect"), "[RESERVED]");
    EXPECT_EQ(Text(cvt + "Preferred refresh rate"), "[Invalid value]0");
}

}  // namespace
