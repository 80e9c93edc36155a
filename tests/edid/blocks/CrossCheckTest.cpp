// Decodes EDIDs with the codec and with the outside decoder edid-decode and
// compares the fields both show.
#include "BlockFixture.h"

#include "edid/core/ECFormat.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace {

std::vector<uint8_t> SampleEdid(bool v14)
{
    std::vector<uint8_t> b(128, 0);
    const uint8_t head[20] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x43,
                              0x34, 0x12, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x17, 0x01, 0x03};
    std::memcpy(b.data(), head, 20);
    const uint8_t params[5] = {0x80, 52, 29, 120, 0x0A};
    std::memcpy(b.data() + 20, params, 5);
    const uint8_t chroma[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::memcpy(b.data() + 25, chroma, 10);
    const uint8_t timings[19] = {0x21, 0x08, 0x80, 0xD1, 0xC0, 0x81, 0x80, 0x81, 0x00, 0x01,
                                 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    std::memcpy(b.data() + 35, timings, 19);
    const uint8_t dtd1080[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                 0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};
    const uint8_t dtd720[18] = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                0x28, 0x55, 0x00, 0xC4, 0x8E, 0x21, 0x00, 0x00, 0x1E};
    std::memcpy(b.data() + 54, v14 ? dtd720 : dtd1080, 18);
    const uint8_t range[18] = {0, 0, 0, 0xFD, 0, 56, 76, 30, 83, 17, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::memcpy(b.data() + 72, range, 18);
    const char name[14] = "TEST MONITOR\n";
    const uint8_t nameHead[5] = {0, 0, 0, 0xFC, 0};
    std::memcpy(b.data() + 90, nameHead, 5);
    std::memcpy(b.data() + 95, name, 13);
    const uint8_t serialHead[5] = {0, 0, 0, 0xFF, 0};
    std::memcpy(b.data() + 108, serialHead, 5);
    std::memcpy(b.data() + 113, "SN12345\n     ", 13);
    if (v14) {
        b[19] = 4;
        b[20] = 0xA5;  // 8 bits, DisplayPort
        b[16] = 20;
        b[17] = 30;  // 2020
    }
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[static_cast<size_t>(i)];
    b[127] = static_cast<uint8_t>(0u - sum);
    return b;
}

class CrossCheckTest : public BlockFixture, public ::testing::WithParamInterface<bool> {
protected:
    std::string Decode(const std::vector<uint8_t>& b)
    {
        const char* base = std::getenv("XDG_RUNTIME_DIR");
        const std::string file =
            std::string(base ? base : "/tmp") + "/crosscheck-" + std::to_string(::getpid()) + ".bin";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), 128);
        std::string out;
        FILE* p = ::popen(("edid-decode '" + file + "' 2>&1").c_str(), "r");
        if (p) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            ::pclose(p);
        }
        std::remove(file.c_str());
        return out;
    }
    int Int(const std::string& path) { return Field(path)->GetValue().Int; }
};

TEST_P(CrossCheckTest, FieldsAgreeWithEdidDecode)
{
    if (std::system("command -v edid-decode >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "edid-decode is not installed";
    const bool v14 = GetParam();
    const std::vector<uint8_t> b = SampleEdid(v14);
    ASSERT_EQ(Load(b), 0);
    const std::string out = Decode(b);
    ASSERT_NE(out.find("Block 0, Base EDID"), std::string::npos) << out;
    auto has = [&](const std::string& s) {
        EXPECT_NE(out.find(s), std::string::npos) << "missing \"" << s << "\" in\n" << out;
    };

    const std::string vendor = ":/0/Version/Vendor & Product ID/";
    has(ECFormat("EDID Structure Version & Revision: %d.%d", b[18], b[19]));
    has("Manufacturer: " + Text(vendor + "ID Manufacturer Name"));
    has(ECFormat("Model: %d", Int(vendor + "ID Product Code")));
    has(ECFormat("Serial Number: %d", Int(vendor + "ID Serial Number")));
    const std::string date = v14 ? vendor + "Manufacture or Model year/" : vendor;
    has(ECFormat("Made in: week %d of %d", Int(date + "Week of manufacture"), Int(date + "Year of manufacture")));

    const std::string basic = ":/0/Version/Basic Display Parameters and Features/";
    const std::string size = basic + (v14 ? "Screen size or Aspect ratio/" : "Screen size/");
    has(ECFormat("Maximum image size: %d cm x %d cm", Int(size + "Horizontal screen size"),
                 Int(size + "Vertical screen size")));
    has(ECFormat("Gamma: %.2f",
                 Field(basic + "Feature Support/Display Transfer characteristics (Gamma)")->GetValue().Real));
    if (v14) {
        has("Bits per primary color channel: 8");
        has("DisplayPort interface");
        EXPECT_EQ(Text(basic + "Video Signal Interface/Digital video interface"), "DisplayPort Supported");
    }

    // Chromaticity: ours has three decimals, edid-decode four.
    std::smatch m;
    const std::regex red("Red  : ([0-9.]+), ([0-9.]+)");
    ASSERT_TRUE(std::regex_search(out, m, red));
    const std::string chroma = ":/0/Version/Display x,y Chromacity coordinates/";
    EXPECT_NEAR(Field(chroma + "Red X")->GetValue().Real, std::stod(m[1]), 0.0006);
    EXPECT_NEAR(Field(chroma + "Red Y")->GetValue().Real, std::stod(m[2]), 0.0006);

    for (const char* t : {"640 x 480 @ 60Hz", "800 x 600 @ 60Hz", "1024 x 768 @ 60Hz"}) {
        EXPECT_EQ(Text(std::string(":/0/Version/Established timings I and II/") + t), "Yes");
        std::string mode(t);
        has(mode.substr(0, mode.find(' ')) + "x" +
            mode.substr(mode.find("x ") + 2, mode.find(" @") - mode.find("x ") - 2));
    }
    for (int i = 0; i < 3; ++i) {
        const std::string t = ":/0/Version/Standard Timings/Timing " + std::to_string(i) + "/";
        has(ECFormat("%dx%d", Int(t + "X-Resolution"), Int(t + "Y-Resolution")));
    }

    const std::string d1 = std::string(kDescriptors) + "Descriptor 1/";
    const int hAct = Int(d1 + "Horizontal addressable video");
    const int vAct = Int(d1 + "Vertical addressable video");
    const std::regex dtd("DTD 1: +([0-9]+)x([0-9]+) .*MHz \\(([0-9]+) mm x ([0-9]+) mm\\)");
    ASSERT_TRUE(std::regex_search(out, m, dtd)) << out;
    EXPECT_EQ(std::stoi(m[1]), hAct);
    EXPECT_EQ(std::stoi(m[2]), vAct);
    EXPECT_EQ(std::stoi(m[3]), Int(d1 + "Horizontal Video Size"));
    EXPECT_EQ(std::stoi(m[4]), Int(d1 + "Vertical Video Size"));
    has(ECFormat("%.6f MHz", Int(d1 + "Pixel Clock") / 1000.0));
    const std::regex h("Hfront +([0-9]+) Hsync +([0-9]+) Hback +([0-9]+) Hpol ([PN])");
    ASSERT_TRUE(std::regex_search(out, m, h));
    EXPECT_EQ(std::stoi(m[1]), Int(d1 + "Horizontal Front Porch"));
    EXPECT_EQ(std::stoi(m[2]), Int(d1 + "Horizontal pulse width"));
    EXPECT_EQ(std::stoi(m[3]), Int(d1 + "Horizontal Blanking") - Int(d1 + "Horizontal Front Porch") -
                                   Int(d1 + "Horizontal pulse width"));
    EXPECT_EQ(m[4] == "P" ? "Positive" : "Negative", Text(d1 + "Sync Signal Definition/H-Sync polarity"));
    const std::regex v("Vfront +([0-9]+) Vsync +([0-9]+) Vback +([0-9]+) Vpol ([PN])");
    ASSERT_TRUE(std::regex_search(out, m, v));
    EXPECT_EQ(std::stoi(m[1]), Int(d1 + "Vertical Front Porch"));
    EXPECT_EQ(std::stoi(m[2]), Int(d1 + "Vertical pulse width"));
    EXPECT_EQ(m[4] == "P" ? "Positive" : "Negative",
              Text(d1 + "Sync Signal Definition/Digital Sync type/V-Sync polarity"));

    const std::string d2 = std::string(kDescriptors) + "Descriptor 2/";
    has(ECFormat("%d-%d Hz V, %d-%d kHz H, max dotclock %d MHz", Int(d2 + "Minimum vertical rate"),
                 Int(d2 + "Maximum vertical rate"), Int(d2 + "Minimum horizontal rate"),
                 Int(d2 + "Maximum horizontal rate"), Int(d2 + "Maximum pixel clock")));
    has("Display Product Name: '" + Text(std::string(kDescriptors) + "Descriptor 3/Display product name") + "'");
    has("Display Product Serial Number: '" +
        Text(std::string(kDescriptors) + "Descriptor 4/Display product serial number") + "'");
    has(ECFormat("Checksum: 0x%02x", b[127]));
    EXPECT_EQ(Text(":/0/Checksum"), ECFormat("Good (%.2Xh)", b[127]));
}

INSTANTIATE_TEST_SUITE_P(Versions, CrossCheckTest, ::testing::Values(false, true));

}  // namespace
