#include "BlockFixture.h"

#include "edid/blocks/QuickConfigTimings.h"
#include "edid/core/ECQuickConfigMenu.h"

#include <cmath>
#include <cstdlib>
#include <regex>

namespace {

struct FakeMenu : ECQuickConfigMenu {
    struct Item {
        int submenu;
        std::string caption;
        int tag;
        bool newColumn;
        ECClosure<void(int)> onClick;
    };
    const void* Filler() const override { return filler; }
    void SetFiller(const void* f) override { filler = f; }
    void Clear() override
    {
        submenus.clear();
        items.clear();
        ++clears;
    }
    int AddSubmenu(const std::string& caption) override
    {
        submenus.push_back(caption);
        return static_cast<int>(submenus.size()) - 1;
    }
    void AddItem(int submenu, const std::string& caption, int tag, bool newColumn,
                 ECClosure<void(int)> onClick) override
    {
        items.push_back({submenu, caption, tag, newColumn, onClick});
    }
    const Item* Find(int submenu, int tag) const
    {
        for (const Item& i : items)
            if (i.submenu == submenu && i.tag == tag)
                return &i;
        return nullptr;
    }
    const void* filler = nullptr;
    std::vector<std::string> submenus;
    std::vector<Item> items;
    int clears = 0;
};

const char* const kVesaNames[] = {
    "640x350 85Hz",           "640x400 85Hz",          "720x400 85Hz",           "640x480 60Hz",
    "640x480 72Hz",           "640x480 75Hz",          "640x480 85Hz",           "800x600 56Hz",
    "800x600 60Hz",           "800x600 72Hz",          "800x600 75Hz",           "800x600 85Hz",
    "800x600 120Hz CVT RB",   "848x480 60Hz",          "1024x768 43Hz LACED",    "1024x768 60Hz",
    "1024x768 70Hz",          "1024x768 75Hz",         "1024x768 85Hz",          "1024x768 120Hz CVT RB",
    "1152x864 75Hz",          "1280x720 60Hz",         "1280x768 60Hz CVT RB",   "1280x768 60Hz",
    "1280x768 75Hz",          "1280x768 85Hz",         "1280x768 120Hz CVT RB",  "1280x800 60Hz CVT RB",
    "1280x800 60Hz",          "1280x800 75Hz",         "1280x800 85Hz",          "1280x800 120Hz CVT RB",
    "1280x960 60Hz",          "1280x960 85Hz",         "1280x960 120Hz CVT RB",  "1280x1024 60Hz",
    "1280x1024 75Hz",         "1280x1024 85Hz",        "1280x1024 120Hz CVT RB", "1360x768 60Hz",
    "1360x768 120Hz CVT RB",  "1366x768 60Hz",         "1366x768 60Hz",          "1400x1050 60Hz CVT RB",
    "1400x1050 60Hz",         "1400x1050 75Hz",        "1400x1050 85Hz",         "1400x1050 120Hz CVT RB",
    "1440x900 60Hz CVT RB",   "1440x900 60Hz",         "1440x900 75Hz",          "1440x900 85Hz",
    "1440x900 120Hz CVT RB",  "1600x900 60Hz",         "1600x1200 60Hz",         "1600x1200 65Hz",
    "1600x1200 70Hz",         "1600x1200 75Hz",        "1600x1200 85Hz",         "1600x1200 120Hz CVT RB",
    "1680x1050 60Hz CVT RB",  "1680x1050 60Hz",        "1680x1050 75Hz",         "1680x1050 85Hz",
    "1680x1050 120Hz CVT RB", "1792x1344 60Hz",        "1792x1344 75Hz",         "1792x1344 120Hz CVT RB",
    "1856x1392 60Hz",         "1856x1392 75Hz",        "1856x1392 120Hz CVT RB", "1920x1080 60Hz",
    "1920x1200 60Hz CVT RB",  "1920x1200 60Hz",        "1920x1200 75Hz",         "1920x1200 85Hz",
    "1920x1200 120Hz CVT RB", "1920x1440 60Hz",        "1920x1440 75Hz",         "1920x1440 120Hz CVT RB",
    "2048x1152 60Hz",         "2560x1600 60Hz CVT RB", "2560x1600 60Hz",         "2560x1600 75Hz",
    "2560x1600 85Hz",         "2560x1600 120Hz CVT RB"};

const char* const kCeaNames[] = {"640X480P 59.94HZ/60HZ",
                                 "720X480P 59.94HZ/60HZ",
                                 "720X480P 119.88/120HZ",
                                 "720X480P 239.76/240HZ",
                                 "720X576P 200HZ",
                                 "720X576P 50HZ",
                                 "720X576P 100HZ",
                                 "1280X720P 50HZ",
                                 "1280X720P 59.94HZ/60HZ",
                                 "1280X720P 100HZ",
                                 "1280X720P 119.88/120HZ",
                                 "720(1440)X240P 59.94HZ/60HZ ",
                                 "720(1440)X240P 59.94HZ/60HZ ",
                                 "720(1440)X288P 50HZ A",
                                 "720(1440)X288P 50HZ B",
                                 "720(1440)X288P 50HZ C",
                                 "720(1440)X480I 59.94HZ/60HZ",
                                 "1440X480P 59.94HZ/60HZ",
                                 "720(1440)X480I 119.88/120HZ ",
                                 "720(1440)X480I 119.88/120HZ ",
                                 "720(1440)X480I 239.76/240HZ ",
                                 "720(1440)X480I 239.76/240HZ ",
                                 "720(1440)X576I 50HZ",
                                 "1440X576P 50HZ",
                                 "720(1440)X576I 100HZ A",
                                 "720(1440)X576I 100HZ B",
                                 "720(1440)X576I 200HZ A",
                                 "720(1440)X576I 200HZ B",
                                 "1920X1080P 23.97HZ/24HZ",
                                 "1920X1080P 25HZ",
                                 "1920X1080P 29.97HZ/30HZ",
                                 "1920X1080I 50HZ",
                                 "1920X1080P 50HZ",
                                 "1920X1080I (1250 TOTAL) 50HZ",
                                 "1920X1080I 59.94HZ/60HZ",
                                 "1920X1080P 59.94HZ/60HZ",
                                 "1920X1080I 100HZ",
                                 "1920X1080P 100HZ",
                                 "1920X1080I 119.88/120HZ",
                                 "1920X1080P 119.88/120HZ",
                                 "2880X240P 59.94HZ/60HZ A",
                                 "2880X240P 59.94HZ/60HZ B",
                                 "2880X288P 50HZ A",
                                 "2880X288P 50HZ B",
                                 "2880X288P 50HZ C",
                                 "2880X480I 59.94HZ/60HZ",
                                 "2880X480P 59.94HZ/60HZ",
                                 "2880X576I 50HZ",
                                 "2880X576P 50HZ"};

// What an image says: sizes, clock and the frame (or field) rate.
struct Decoded {
    int hActive, vActive;
    double hz;
    bool interlaced;
};
Decoded DecodeImage(const std::array<uint8_t, 18>& d)
{
    const int clock = (d[0] | d[1] << 8) * 10000;
    const int hA = d[2] | (d[4] >> 4) << 8, hB = d[3] | (d[4] & 15) << 8;
    const int vA = d[5] | (d[7] >> 4) << 8, vB = d[6] | (d[7] & 15) << 8;
    return {hA, vA, double(clock) / ((hA + hB) * double(vA + vB)), (d[17] & 0x80) != 0};
}

TEST(QuickConfigTimingsTest, NamesAndImagesFollowTheirStandards)
{
    const auto& vesa = VesaQuickConfigTimings();
    ASSERT_EQ(vesa.size(), 86u);
    const std::regex vesaName("([0-9]+)x([0-9]+) ([0-9]+)Hz.*");
    for (size_t i = 0; i < vesa.size(); ++i) {
        EXPECT_STREQ(vesa[i].Name, kVesaNames[i]) << i;
        std::cmatch m;
        ASSERT_TRUE(std::regex_match(vesa[i].Name, m, vesaName)) << vesa[i].Name;
        const Decoded d = DecodeImage(vesa[i].Image);
        EXPECT_EQ(d.hActive, std::stoi(m[1])) << vesa[i].Name;
        // The one interlaced row gives its lines per frame.
        EXPECT_EQ(d.vActive, std::stoi(m[2])) << vesa[i].Name;
        EXPECT_NEAR(d.hz, std::stoi(m[3]), 1.0) << vesa[i].Name;
        EXPECT_EQ(d.interlaced, i == 14) << vesa[i].Name;
        EXPECT_EQ(vesa[i].Image[12] | vesa[i].Image[13] | vesa[i].Image[14], 0) << "image size 0";
        EXPECT_EQ(vesa[i].Image[17] & 0x18, 0x18) << "digital separate sync";
        const bool borders = i == 3 || i == 4;
        EXPECT_EQ(vesa[i].Image[15] == 8 && vesa[i].Image[16] == 8, borders) << vesa[i].Name;
    }

    const auto& cea = CeaQuickConfigTimings();
    ASSERT_EQ(cea.size(), 49u);
    const std::regex ceaName("(?:720\\()?([0-9]+)\\)?X([0-9]+)([PI]) (?:\\(1250 TOTAL\\) )?([0-9.]+)(?:HZ)?.*");
    for (size_t i = 0; i < cea.size(); ++i) {
        EXPECT_STREQ(cea[i].Name, kCeaNames[i]) << i;
        std::cmatch m;
        ASSERT_TRUE(std::regex_match(cea[i].Name, m, ceaName)) << cea[i].Name;
        const Decoded d = DecodeImage(cea[i].Image);
        EXPECT_EQ(d.hActive, std::stoi(m[1])) << cea[i].Name;
        const bool interlaced = m[3] == "I";
        EXPECT_EQ(d.interlaced, interlaced) << cea[i].Name;
        // Interlaced rows give their lines and rate per field.
        EXPECT_EQ(interlaced ? 2 * d.vActive : d.vActive, std::stoi(m[2])) << cea[i].Name;
        EXPECT_NEAR(d.hz, std::stod(m[4]), 1.0) << cea[i].Name;
        EXPECT_EQ(cea[i].Image[17] & 0x18, 0x18);
    }
    // Rows that share a name or repeat one another.
    EXPECT_NE(vesa[41].Image, vesa[42].Image);
    EXPECT_NE(cea[11].Image, cea[12].Image);
    EXPECT_EQ(cea[18].Image, cea[19].Image);
    EXPECT_EQ(cea[20].Image, cea[21].Image);
    EXPECT_EQ(cea[24].Image, cea[25].Image);
    EXPECT_EQ(cea[26].Image, cea[27].Image);

    const std::array<uint8_t, 18> vesa0 = {0x4E, 0x0C, 0x80, 0xC0, 0x20, 0x5E, 0x5F, 0x10, 0x20,
                                           0x40, 0x03, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A};
    EXPECT_EQ(vesa[0].Image, vesa0);
    const std::array<uint8_t, 18> rb = {0xEB, 0xD7, 0x00, 0xA0, 0xA0, 0x40, 0x5E, 0x60, 0x30,
                                        0x20, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A};
    EXPECT_EQ(vesa[85].Image, rb);
    // The computed reduced-blanking rows follow the same formula as the one given.
    const Decoded rb120 = DecodeImage(vesa[19].Image);  // 1024x768 120Hz CVT RB
    EXPECT_EQ((vesa[19].Image[0] | vesa[19].Image[1] << 8), 11550);
    EXPECT_NEAR(rb120.hz, 120.0, 0.1);
    struct Clock {
        int row;
        int units;  // 10 kHz
    } clocks[] = {{12, 7325}, {22, 6825}, {27, 7100}, {43, 10100}, {48, 8875}, {60, 11900}, {72, 15400}, {81, 26850}};
    for (const Clock& c : clocks)
        EXPECT_EQ(vesa[c.row].Image[0] | vesa[c.row].Image[1] << 8, c.units) << vesa[c.row].Name;
}

using QuickConfigTest = BlockFixture;

TEST_F(QuickConfigTest, MenuFillsOncePerDescriptorWithColumns)
{
    ASSERT_EQ(Load(Base()), 0);
    const std::string d = kDescriptors;
    ECEntry* d1 = Field(d + "Descriptor 2");
    ECEntry* d2 = Field(d + "Descriptor 3");
    ASSERT_TRUE(d1->GetFlags() & ECT_QUICK_CONFIG);
    FakeMenu menu;
    d1->QuickConfig(menu, ECApplied());
    EXPECT_EQ(menu.clears, 1);
    d1->QuickConfig(menu, ECApplied());
    EXPECT_EQ(menu.clears, 1);
    d2->QuickConfig(menu, ECApplied());
    d1->QuickConfig(menu, ECApplied());
    EXPECT_EQ(menu.clears, 3);
    EXPECT_EQ(menu.submenus, (std::vector<std::string>{"VESA Timings", "CEA Timings"}));
    EXPECT_EQ(menu.items.size(), 86u + 49u);
    int vesaColumns = 1, ceaColumns = 1;
    for (const auto& item : menu.items)
        (item.submenu == 0 ? vesaColumns : ceaColumns) += item.newColumn ? 1 : 0;
    EXPECT_EQ(vesaColumns, 4);
    EXPECT_EQ(ceaColumns, 3);
    EXPECT_EQ(menu.Find(0, 21)->caption, "1280x720 60Hz");
    EXPECT_FALSE(menu.Find(0, 21)->newColumn);
    EXPECT_TRUE(menu.Find(0, 22)->newColumn);
    EXPECT_EQ(menu.Find(0, 22)->caption, "1280x768 60Hz CVT RB");
    EXPECT_TRUE(menu.Find(1, 44)->newColumn);
    EXPECT_EQ(menu.Find(1, 44)->caption, "2880X288P 50HZ C");
}

TEST_F(QuickConfigTest, ApplyingATimingRewritesTheDescriptor)
{
    std::vector<uint8_t> name(18, 0);
    name[3] = 0xFC;
    ASSERT_EQ(Load(WithDescriptor(name)), 0);
    const std::string d1 = std::string(kDescriptors) + "Descriptor 1";
    FakeMenu menu;
    Field(d1)->QuickConfig(menu, ECApplied());
    menu.Find(0, 71)->onClick(71);
    const std::vector<uint8_t> expected = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                           0x2C, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E};
    EXPECT_EQ(std::vector<uint8_t>(Bytes() + 54, Bytes() + 72), expected);
    EXPECT_EQ(Text(d1), "Detailed Timing Descriptor");
    EXPECT_EQ(Text(d1 + "/Pixel Clock"), "148500");
    EXPECT_EQ(Text(d1 + "/Horizontal addressable video"), "1920");
    EXPECT_EQ(Text(d1 + "/Vertical addressable video"), "1080");
    EXPECT_EQ(Text(d1 + "/Horizontal Video Size"), "0");
    EXPECT_TRUE(ChecksumGood());

    menu.Find(0, 14)->onClick(14);
    EXPECT_EQ(Text(d1 + "/Interlaced"), "Yes");
    menu.Find(0, 0)->onClick(86);  // not a row: nothing happens
    menu.Find(1, 0)->onClick(-1);
    EXPECT_EQ(Text(d1 + "/Interlaced"), "Yes");

    // With an applied closure the window does the rebuild.
    struct Recorder {
        void Applied(ECEntry& e) { entry = &e; }
        ECEntry* entry = nullptr;
    } recorder;
    Field(d1)->QuickConfig(menu, ECApplied::Bind<&Recorder::Applied>(&recorder));
    menu.Find(1, 35)->onClick(35);
    EXPECT_EQ(recorder.entry, Field(d1));
    EXPECT_EQ(Bytes()[54 + 17], 0x1E);
    EXPECT_TRUE(TakeMessages().empty());
}

}  // namespace
