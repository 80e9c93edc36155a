#include "BlockFixture.h"

namespace {

constexpr const char* kVendor = ":/0/Version/Vendor & Product ID/";
constexpr const char* kBasic = ":/0/Version/Basic Display Parameters and Features/";
constexpr const char* kChroma = ":/0/Version/Display x,y Chromacity coordinates/";
constexpr const char* kStd = ":/0/Version/Standard Timings/";

using BaseBlockTest = BlockFixture;

TEST_F(BaseBlockTest, VersionPolicy)
{
    struct Row {
        uint8_t major, minor;
        const char* message;
        bool fields;
        bool rev4;
    } rows[] = {
        {1, 3, nullptr, true, false},
        {1, 4, nullptr, true, true},
        {1, 5,
         "Warning: Warning\r\nThe minor version (1.5) is not supported, and an older version (1.4) will be used to "
         "decode",
         true, true},
        {1, 0,
         "Warning: Warning\r\nThe minor version (1.0) is not supported, and a later version (1.3) will be used to "
         "decode",
         true, false},
        {2, 0, "Error: Error: Unsupported version\r\nThe major version (2.0) of this EDID block is not supported",
         false, false},
    };
    for (const Row& r : rows) {
        codec.ClearBlocks();
        TakeMessages();
        ASSERT_EQ(Load(Base(r.major, r.minor)), 0);
        const std::vector<std::string> m = TakeMessages();
        if (r.message)
            EXPECT_EQ(m, std::vector<std::string>{r.message});
        else
            EXPECT_TRUE(m.empty()) << m.front();
        EXPECT_EQ(Has(":/0/Version/Extension flag"), r.fields);
        EXPECT_EQ(Has(std::string(kVendor) + "Manufacture or Model year"), r.rev4);
        if (!r.fields) {
            // Root, block count, block entry, checksum and version only.
            EXPECT_EQ(codec.GetCollection().GetRoot()->GetEncodeChain()->size(), 5u);
        }
    }
    EXPECT_EQ(Text(":/0"), "Valid Header=True\n");
    EXPECT_EQ(Text(":/0/Version"), "V2.0");
    EXPECT_EQ(codec.GetCollection().GetBlock(0)->GetBlockName(), "Block 0 [VESA EDID]");
}

TEST_F(BaseBlockTest, SettingTheVersionRebuilds)
{
    ASSERT_EQ(Load(Base(2, 0)), 0);
    SetInt(":/0/Version", 3);
    EXPECT_EQ(Bytes()[18], 1);
    EXPECT_EQ(Bytes()[19], 3);
    EXPECT_TRUE(Has(std::string(kVendor) + "Week of manufacture"));
    EXPECT_TRUE(ChecksumGood());

    SetInt(":/0/Version", 4);
    EXPECT_EQ(Bytes()[19], 4);
    EXPECT_FALSE(Has(std::string(kVendor) + "Week of manufacture"));
    EXPECT_TRUE(Has(std::string(kVendor) + "Manufacture or Model year/Week of manufacture"));
    EXPECT_TRUE(Has(std::string(kBasic) + "Screen size or Aspect ratio"));
    EXPECT_TRUE(Has(std::string(kBasic) + "Feature Support/Display is continuous frequency"));
    EXPECT_FALSE(Has(std::string(kBasic) + "Feature Support/Default GTF"));
    EXPECT_TRUE(ChecksumGood());
    EXPECT_EQ(Text(":/0/Checksum").rfind("Good (", 0), 0u);

    TakeMessages();
    SetInt(":/0/Version", -1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error: Cannot set, version is invalid"});
}

TEST_F(BaseBlockTest, NotAtIndexZeroAndExtensionFlag)
{
    ASSERT_EQ(Load(Base()), 0);
    ASSERT_EQ(Load(Base()), 1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Warning: VESA E-EDID block 0 is not at index 0"});
    ASSERT_EQ(Load(Base()), 2);
    EXPECT_EQ(Field(":/0/Version/Extension flag")->GetValue().Int, 2);
    ASSERT_EQ(Load(Base()), 3);
    EXPECT_EQ(Bytes()[126], 3);
    EXPECT_TRUE(ChecksumGood());
    EXPECT_EQ(Field(":/1/Version/Extension flag")->GetValue().Int, 3);
}

TEST_F(BaseBlockTest, VendorFields)
{
    ASSERT_EQ(Load(Base()), 0);
    const std::string name = std::string(kVendor) + "ID Manufacturer Name";
    EXPECT_EQ(Text(name), "ABC");
    EXPECT_EQ(Field(name)->GetInfo().Cached.Int, 0);
    Bytes()[8] = 0x84;
    EXPECT_EQ(Text(name), "ABC [RESERVED BIT SET]");
    SetText(name, "ABC");
    EXPECT_EQ(Bytes()[8], 0x04);
    EXPECT_EQ(Bytes()[9], 0x43);
    SetText(name, "Z@_");
    EXPECT_EQ(Text(name), "Z@_");
    TakeMessages();
    for (const char* bad : {"abc", "AB", "ABCD"}) {
        SetText(name, bad);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error: Manufacturer name - Max 3 chars, allowed chars A-Z, "
                                                           "'@', '[', ']', '\\', '^', '_'."})
            << bad;
    }
    EXPECT_EQ(Text(name), "Z@_");
    EXPECT_TRUE(ChecksumGood());

    const std::string product = std::string(kVendor) + "ID Product Code";
    SetInt(product, 0x1234);
    EXPECT_EQ(Bytes()[10], 0x34);
    EXPECT_EQ(Bytes()[11], 0x12);
    EXPECT_EQ(Text(product), "0x1234");
    SetInt(product, 65536);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Error: ID Product Code - Value out of range. Possible range is 0x0 - 0xffff"});

    const std::string serial = std::string(kVendor) + "ID Serial Number";
    Set(serial, ECVariant::OfUnsigned(0xDEADBEEF));
    EXPECT_EQ(Bytes()[12], 0xEF);
    EXPECT_EQ(Bytes()[15], 0xDE);
    EXPECT_EQ(Text(serial), "0xdeadbeef");
    EXPECT_TRUE(ChecksumGood());
}

TEST_F(BaseBlockTest, WeekAndYear)
{
    ASSERT_EQ(Load(Base()), 0);
    const std::string week = std::string(kVendor) + "Week of manufacture";
    const std::string year = std::string(kVendor) + "Year of manufacture";
    EXPECT_EQ(Text(week), "Week 0 [Week of manufacture unspecified]");
    Bytes()[16] = 55;
    EXPECT_EQ(Text(week), "Week 55 [Invalid value]");
    SetInt(week, 12);
    EXPECT_EQ(Text(week), "Week 12");
    SetInt(week, 55);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error: Week - Value out of range. Possible range is 0 - 54"});
    SetInt(year, 2013);
    EXPECT_EQ(Bytes()[17], 23);
    SetInt(year, 1989);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Error: Year - Value out of range. Possible range is 1990 - 2245"});

    codec.ClearBlocks();
    std::vector<uint8_t> b = Base(1, 4);
    b[16] = 0xFF;
    b[17] = 10;
    Fix(b);
    ASSERT_EQ(Load(b), 0);
    const std::string model = std::string(kVendor) + "Manufacture or Model year/Model Year";
    EXPECT_EQ(Text(std::string(kVendor) + "Manufacture or Model year"), "Model Year");
    // A year before 2006 keeps its stored value beside the mark.
    EXPECT_EQ(Text(model), "Year 2000 [Invalid value]");
    SetInt(model, 2005);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Error: Year - Value out of range. Possible range is 2006 - 2245"});
    SetInt(model, 2010);
    EXPECT_EQ(Text(model), "Year 2010");
    SetInt(std::string(kVendor) + "Manufacture or Model year", 0);
    EXPECT_EQ(Bytes()[16], 0);
    EXPECT_TRUE(Has(std::string(kVendor) + "Manufacture or Model year/Week of manufacture"));
    EXPECT_FALSE(Has(model));
    EXPECT_TRUE(ChecksumGood());
}

TEST_F(BaseBlockTest, Chromaticity)
{
    ASSERT_EQ(Load(Base()), 0);
    const std::string red = std::string(kChroma) + "Red X";
    SetReal(red, 0.640);
    EXPECT_EQ(Bytes()[27], 0xA3);
    EXPECT_EQ(Bytes()[25] >> 6, 3);
    EXPECT_EQ(Text(red), "0.640");
    SetReal(red, 1.0);
    EXPECT_EQ(Bytes()[27], 0xFF);
    EXPECT_EQ(Text(red), "0.999");
    TakeMessages();
    for (double bad : {1.001, -0.1}) {
        SetReal(red, bad);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error: Out of range - Possible range 0.000 - 1.000"});
    }
    // White y lives in byte 34 and bits 1-0 of byte 26.
    SetReal(std::string(kChroma) + "White Y", 0.329);
    EXPECT_EQ(Bytes()[34], 0x54);  // c = 337
    EXPECT_EQ(Bytes()[26] & 3, 0x1);
    EXPECT_EQ(Bytes()[25] >> 6, 3);
    EXPECT_TRUE(ChecksumGood());
}

TEST_F(BaseBlockTest, DisplayParameters)
{
    ASSERT_EQ(Load(Base()), 0);
    const std::string features = std::string(kBasic) + "Feature Support/";
    const std::string gamma = features + "Display Transfer characteristics (Gamma)";
    Bytes()[23] = 0xFF;
    EXPECT_EQ(Field(gamma)->GetValue().Text, "");
    EXPECT_EQ(Field(gamma)->GetInfo().Prefix, "[Undefined]");
    SetReal(gamma, 2.2);
    EXPECT_EQ(Bytes()[23], 120);
    EXPECT_EQ(Field(gamma)->GetInfo().Prefix, "");
    SetReal(gamma, 0.99);
    EXPECT_EQ(Bytes()[23], 0);
    TakeMessages();
    for (double bad : {3.55, 0.98}) {
        SetReal(gamma, bad);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error: Out of range - Possible range 1.00 - 3.54"});
    }

    Bytes()[24] = 0xE7;
    SetInt(std::string(kBasic) + "Display Color Type", 2);
    EXPECT_EQ(Bytes()[24], 0xF7);
    EXPECT_EQ(Text(std::string(kBasic) + "Display Color Type"), "Non-RGB color display");

    const std::string vsi = std::string(kBasic) + "Video Signal Interface";
    Bytes()[20] = 0x7F;
    SetInt(vsi + "/Video Setup", 0);
    EXPECT_EQ(Bytes()[20], 0x6F);
    SetInt(vsi + "/Video Setup", 1);
    EXPECT_EQ(Bytes()[20], 0x7F);
    SetInt(vsi, 1);
    EXPECT_EQ(Bytes()[20], 0xA0);
    EXPECT_EQ(Text(vsi + "/Reserved bits"), "Bad");
    SetInt(vsi + "/Reserved bits", 0);
    EXPECT_EQ(Text(vsi + "/Reserved bits"), "Good");
    EXPECT_EQ(Bytes()[20], 0x80);
    EXPECT_FALSE(Has(vsi + "/Video Setup"));
    EXPECT_TRUE(ChecksumGood());
}

TEST_F(BaseBlockTest, ScreenSizeAndAspect)
{
    ASSERT_EQ(Load(Base()), 0);
    const std::string size = std::string(kBasic) + "Screen size";
    EXPECT_EQ(Text(size), "Undefined");
    EXPECT_FALSE(Field(size)->HasChildren());
    SetInt(size, 1);
    EXPECT_EQ(Bytes()[21], 0x2E);
    EXPECT_EQ(Bytes()[22], 0x25);
    EXPECT_EQ(Text(size + "/Horizontal screen size"), "46 cm");
    EXPECT_EQ(Text(size + "/Vertical screen size"), "37 cm");
    SetInt(size + "/Horizontal screen size", 0);
    EXPECT_EQ(TakeMessages().back(), "Error: Out of range - Possible range is 1 - 255 cm");

    // Revision 3 shows an aspect ratio as undefined, but still offers its field.
    Bytes()[21] = 0x4F;
    Bytes()[22] = 0;
    CallRethinkFunction(Field(size));
    EXPECT_EQ(Text(size), "Undefined");
    const std::string aspect = size + "/Aspect Ratio";
    EXPECT_EQ(Text(aspect), "Landscape 16:9");
    struct Row {
        const char* text;
        uint8_t b21, b22;
    } rows[] = {{"16:9", 79, 0}, {"4:3", 34, 0},     {"16:10", 61, 0}, {"5:4", 26, 0},
                {"1:1", 1, 0},   {"3.54:1", 255, 0}, {"9:16", 0, 79},  {"3:4", 0, 34}};
    for (const Row& r : rows) {
        SetText(aspect, r.text);
        EXPECT_EQ(Bytes()[21], r.b21) << r.text;
        EXPECT_EQ(Bytes()[22], r.b22) << r.text;
    }
    EXPECT_EQ(Text(aspect), "Portrait 3:4");
    Bytes()[22] = 50;
    EXPECT_EQ(Text(aspect), "Portrait 1:1.49");
    TakeMessages();
    SetText(aspect, "16");
    SetText(aspect, "0:9");
    SetText(aspect, "4:1");
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Error: Invalid Aspect ratio - Enter aspect as <value>:<value>",
                                                        "Error: Invalid Aspect ratio - Enter aspect as <value>:<value>",
                                                        "Error: Out of range - Aspect must be in range of 1:1 to "
                                                        "3.54:1"}));
    SetInt(size, 0);
    EXPECT_EQ(Bytes()[21], 0);
    EXPECT_EQ(Bytes()[22], 0);
    EXPECT_FALSE(Field(size)->HasChildren());
    EXPECT_TRUE(ChecksumGood());
}

TEST_F(BaseBlockTest, Revision4Digital)
{
    std::vector<uint8_t> b = Base(1, 4);
    b[20] = 0xA5;
    b[21] = 0x4F;
    b[24] = 0x08;
    Fix(b);
    ASSERT_EQ(Load(b), 0);
    const std::string vsi = std::string(kBasic) + "Video Signal Interface";
    EXPECT_EQ(Text(vsi), "Digital video signal interface");
    EXPECT_EQ(Text(vsi + "/Color Bit Depth"), "8 Bits per Primary color");
    EXPECT_EQ(Text(vsi + "/Digital video interface"), "DisplayPort Supported");
    EXPECT_EQ(Text(std::string(kBasic) + "Supported Color encoding formats"), "RGB 4:4:4 + yCrCb 4:4:4");
    EXPECT_EQ(Text(std::string(kBasic) + "Screen size or Aspect ratio"), "Aspect ratio");
    SetInt(vsi + "/Color Bit Depth", 4);
    EXPECT_EQ(Bytes()[20], 0xC5);
    TakeMessages();
    SetInt(vsi + "/Color Bit Depth", -1);
    SetInt(vsi + "/Digital video interface", -1);
    EXPECT_EQ(TakeMessages(),
              (std::vector<std::string>{"Error: Please, select an option", "Error: Please, select an option"}));
    EXPECT_EQ(Bytes()[20], 0xC5);
    Bytes()[20] = 0xF0;
    EXPECT_EQ(Text(vsi + "/Color Bit Depth"), "Reserved [Invalid value]");
    EXPECT_TRUE(Has(std::string(kBasic) + "Feature Support/Display is continuous frequency"));
}

TEST_F(BaseBlockTest, TimingSections)
{
    std::vector<uint8_t> b = Base();
    b[35] = 0x21;
    b[36] = 0x08;
    b[37] = 0x80;
    const uint8_t pairs[6] = {0xD1, 0xC0, 0x81, 0x80, 0x81, 0x00};
    std::memcpy(b.data() + 38, pairs, 6);
    Fix(b);
    ASSERT_EQ(Load(b), 0);
    int set = 0;
    for (ECEntry* e : *codec.GetCollection().GetRoot()->GetEncodeChain()) {
        const std::string path = e->GetPath();
        if ((path.find("Established timings") != std::string::npos ||
             path.find("Manufacturer's") != std::string::npos) &&
            e->GetKind() == ECT_KIND_BIT && e->GetValue().Int == 1)
            ++set;
    }
    EXPECT_EQ(set, 4);
    EXPECT_EQ(Text(":/0/Version/Established timings I and II/640 x 480 @ 60Hz"), "Yes");
    EXPECT_EQ(Text(":/0/Version/Established timings I and II/1024 x 768 @ 60Hz"), "Yes");
    EXPECT_EQ(Text(":/0/Version/Manufacturer's Timings/1152 x 870 @ 75Hz"), "Yes");

    struct Row {
        int i;
        const char* x;
        const char* y;
        const char* aspect;
    } rows[] = {{0, "1920", "1080", "16:9"}, {1, "1280", "1024", "5:4"}, {2, "1280", "800", "16:10"}};
    for (const Row& r : rows) {
        const std::string t = std::string(kStd) + "Timing " + std::to_string(r.i);
        EXPECT_EQ(Text(t), "Defined");
        EXPECT_EQ(Text(t + "/X-Resolution"), r.x);
        EXPECT_EQ(Text(t + "/Y-Resolution"), r.y);
        EXPECT_EQ(Text(t + "/Aspect ratio"), r.aspect);
        EXPECT_EQ(Text(t + "/Refresh rate"), "60");
    }

    const std::string t3 = std::string(kStd) + "Timing 3";
    EXPECT_EQ(Text(t3), "Undefined");
    EXPECT_FALSE(Field(t3)->HasChildren());
    SetInt(t3, 0);
    EXPECT_EQ(Bytes()[44], 0xA9);
    EXPECT_EQ(Bytes()[45], 0x40);
    EXPECT_EQ(Text(t3 + "/Y-Resolution"), "1200");
    TakeMessages();
    struct XRow {
        int v;
        int stored;  // -1: refused
        bool warns;
    } xs[] = {{1366, 140, true}, {1364, 140, true}, {2288, 255, false},
              {256, 1, false},   {255, -1, false},  {2289, -1, false}};
    for (const XRow& x : xs) {
        const uint8_t before = Bytes()[44];
        SetInt(t3 + "/X-Resolution", x.v);
        EXPECT_EQ(Bytes()[44], x.stored < 0 ? before : x.stored) << x.v;
        const std::vector<std::string> m = TakeMessages();
        if (x.stored < 0)
            EXPECT_EQ(m, std::vector<std::string>{"Error: Out of range - Possible range 256 - 2288"});
        else if (x.warns)
            EXPECT_EQ(m, std::vector<std::string>{
                             "Warning: Precision - X-Resolution may only be set with precision of 8 pixels"});
        else
            EXPECT_TRUE(m.empty());
    }
    SetInt(t3 + "/Refresh rate", 85);
    EXPECT_EQ(Bytes()[45], 0x40 | 25);
    SetInt(t3 + "/Refresh rate", 123);
    EXPECT_EQ(Bytes()[45] & 0x3F, 63);
    SetInt(t3 + "/Refresh rate", 59);
    SetInt(t3 + "/Refresh rate", 124);
    EXPECT_EQ(TakeMessages().size(), 2u);
    SetInt(t3 + "/Aspect ratio", 3);
    EXPECT_EQ(Bytes()[45], 0xFF);
    SetInt(t3, 1);
    EXPECT_EQ(Bytes()[44], 0x01);
    EXPECT_FALSE(Field(t3)->HasChildren());
    EXPECT_TRUE(ChecksumGood());
}

}  // namespace
