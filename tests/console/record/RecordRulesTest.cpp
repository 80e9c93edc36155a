// The record tab's window-free rules: the save-format lists and their
// equivalence table, rate texts and file-name hints.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/mainform/RecordRules.h"
#include "engine/records/RecordFormat.h"

namespace {

using namespace trv;
using namespace trv::console;

// Copies the three compared fields of SaveFormatItem, so whole lists compare with EXPECT_EQ and
// print on failure.
struct Row {
    std::string text;
    int32_t code;
    std::string extension;
};

// Kinds 1 to 4 have lists; kinds 0 and 5 give empty ones.
std::vector<Row> Rows(int kind)
{
    std::vector<Row> out;
    for (const SaveFormatItem& item : SaveFormatList(kind))
        out.push_back({item.text, item.code, item.extension});
    return out;
}

// Declared in the same namespace as Row, so EXPECT_EQ finds it through argument-dependent lookup.
bool operator==(const Row& a, const Row& b)
{
    return a.text == b.text && a.code == b.code && a.extension == b.extension;
}

TEST(RecordRulesTest, TheFourSaveFormatListsAndTheirKinds)
{
    const std::vector<Row> rgb24 = {{"24 bpp, .JPG", RECORD_FORMAT_JPG24, ".jpg"},
                                    {"24 bpp, .PPM (Portable Pixel Map)", RECORD_FORMAT_PPM24, ".ppm"},
                                    {"24 bpp, .PNG (Portable Network Graphics)", RECORD_FORMAT_PNG24, ".png"},
                                    {"24 bpp, .BMP (Windows Bitmap)", RECORD_FORMAT_BMP24, ".bmp"},
                                    {"24 bpp, .RAW (RAW Data)", RECORD_FORMAT_RAW24, ".raw"},
                                    {"24 bpp, .ASC (ASCII for Debug)", RECORD_FORMAT_ASC24, ".asc"}};
    const std::vector<Row> rgb48 = {{"48 bpp, .PPM (Portable Pixel Map)", RECORD_FORMAT_PPM48, ".ppm"},
                                    {"48 bpp, .PNG (Portable Network Graphics)", RECORD_FORMAT_PNG48, ".png"},
                                    {"48 bpp, .RAW (RAW Data)", RECORD_FORMAT_RAW48, ".raw"},
                                    {"48 bpp, .ASC (ASCII for Debug)", RECORD_FORMAT_ASC48, ".asc"}};
    const std::vector<Row> ycbcr24 = {{"24 bpp, .JPG", RECORD_FORMAT_JPG_YCBCR, ".jpg"},
                                      {"24 bpp, .RAW (RAW Data)", RECORD_FORMAT_RAW24, ".raw"},
                                      {"24 bpp, .ASC (ASCII for Debug)", RECORD_FORMAT_ASC24, ".asc"},
                                      {"24 bpp, .YUV (UYVY 4:2:2)", RECORD_FORMAT_YUV, ".yuv"},
                                      {"24 bpp, .IYU (IYU2 4:4:4)", RECORD_FORMAT_IYU, ".iyu"}};
    const std::vector<Row> ycbcr48 = {{"48 bpp, .RAW (RAW Data)", RECORD_FORMAT_RAW48, ".raw"},
                                      {"48 bpp, .ASC (ASCII for Debug)", RECORD_FORMAT_ASC48, ".asc"}};
    EXPECT_EQ(Rows(1), rgb24);
    EXPECT_EQ(Rows(2), rgb48);
    EXPECT_EQ(Rows(3), ycbcr24);
    EXPECT_EQ(Rows(4), ycbcr48);
    EXPECT_TRUE(Rows(0).empty());
    EXPECT_TRUE(Rows(5).empty());

    // (colour space, bits per pixel) -> kind; 0 keeps the list shown.
    const int kinds[][3] = {{0, 18, 1}, {0, 24, 1}, {0, 30, 2}, {0, 36, 2}, {1, 24, 3},
                            {2, 24, 3}, {1, 30, 4}, {2, 36, 4}, {3, 24, 0}, {-1, 24, 0}};
    // From the table: colour space 0 at 18 or 24 bpp gives kind 1 and at 30 or 36 gives kind 2;
    // spaces 1 and 2 give kind 3 at 24 bpp and kind 4 deeper; spaces 3 and -1 give 0.
    for (const auto& k : kinds)
        EXPECT_EQ(SaveFormatKind(k[0], k[1]), k[2]) << "colour space " << k[0] << ", " << k[1] << " bpp";

    // An item outside the list, and the design-time list, give code 0 and no extension.
    for (const auto& [item, tag] : std::vector<std::pair<int, int>>{{6, -1}, {-1, -1}, {2, 0}, {0, -5}, {0, 3}}) {
        // The tag is the negated kind: 0 (the design-time list), -5, a positive tag, or an index
        // past the list, such as 6 in kind 1's six items or -1, all give code 0 and "".
        EXPECT_EQ(FormatCodeOfItem(item, tag), 0) << item << " of " << tag;
        EXPECT_EQ(VideoExtensionOfItem(item, tag), "") << item << " of " << tag;
    }
    // Item 3 of kind 3 is the UYVY row; item 1 of kind 2 is the 48-bit PNG, hence ".png".
    EXPECT_EQ(FormatCodeOfItem(3, -3), RECORD_FORMAT_YUV);
    EXPECT_EQ(VideoExtensionOfItem(1, -2), ".png");
    EXPECT_EQ(AudioExtensionOfItem(0), ".wav");
    EXPECT_EQ(AudioExtensionOfItem(1), ".raw");
    EXPECT_EQ(AudioExtensionOfItem(2), "");
    EXPECT_EQ(AudioExtensionOfItem(-1), "");
}

TEST(RecordRulesTest, TheEquivalenceTableSelectsTheNearestItemOfTheNewList)
{
    // previous code -> item of kind 1, 2, 3, 4
    const int table[13][4] = {{0, 2, 0, 0}, {1, 0, 1, 0}, {1, 0, 1, 0}, {2, 1, 1, 0}, {2, 1, 1, 0},
                              {3, 2, 1, 0}, {4, 2, 1, 0}, {4, 2, 1, 0}, {5, 3, 2, 1}, {5, 3, 2, 1},
                              {0, 2, 0, 0}, {4, 2, 4, 0}, {4, 2, 4, 0}};
    // The table is indexed by the code's value 0 to 12; codes outside it, or tags outside -1 to
    // -4, give -1.
    for (int code = 0; code < 13; ++code)
        for (int kind = 1; kind <= 4; ++kind)
            EXPECT_EQ(FindFormatItem(code, -kind), table[code][kind - 1]) << "code " << code << ", kind " << kind;
    for (const auto& [code, tag] : std::vector<std::pair<int, int>>{{-1, -1}, {13, -1}, {0, 0}, {0, -5}, {0, 1}})
        EXPECT_EQ(FindFormatItem(code, tag), -1) << code << " in " << tag;

    // RGB 24 with ASC to RGB 48: the 48-bit ASC; YCbCr 4:2:2 with YUV to 4:4:4 24 bpp: IYU.
    EXPECT_EQ(SaveFormatList(2)[FindFormatItem(FormatCodeOfItem(5, -1), -2)].text,
              std::string("48 bpp, .ASC (ASCII for Debug)"));
    // Traced: item 3 of tag -3 has the YUV code, and FindFormatItem maps that code in kind 3 to
    // item 4, the IYU row.
    EXPECT_EQ(SaveFormatList(3)[FindFormatItem(FormatCodeOfItem(3, -3), -3)].text,
              std::string("24 bpp, .IYU (IYU2 4:4:4)"));
}

TEST(RecordRulesTest, RateTextsOfA5994HzSource)
{
    // 60000 / 1001 is about 59.94 Hz: 1/1 prints 59.9 with one decimal, 1/2 gives 29.97 and prints
    // 30.0, and 1/7 gives 8.563 and prints 8.6.
    const double rate = 60000.0 / 1001.0;
    const std::vector<std::string> expected = {"(1/1 = 59.9Hz)", "(1/2 = 30.0Hz)", "(1/3 = 20.0Hz)", "(1/4 = 15.0Hz)",
                                               "(1/5 = 12.0Hz)", "(1/6 = 10.0Hz)", "(1/7 = 8.6Hz)",  "(1/8 = 7.5Hz)",
                                               "(1/9 = 6.7Hz)",  "(1/10 = 6.0Hz)", "(1/11 = 5.4Hz)", "(1/12 = 5.0Hz)",
                                               "(1/13 = 4.6Hz)", "(1/14 = 4.3Hz)", "(1/15 = 4.0Hz)"};
    for (int d = 1; d <= 15; ++d)
        EXPECT_EQ(RecordRateText(d, rate), expected[static_cast<std::size_t>(d - 1)]);
}

TEST(RecordRulesTest, FileNameHints)
{
    const std::string chars = "The filename may not include \\, /, :, *, ?, \", <, >, |";
    const std::string hash = "The filename must include '#' to indicate frame number position";
    // Each of the nine forbidden characters is put after a '#', so the name would pass the '#'
    // rule and only the character hint can appear, whichever flag is given.
    for (char bad : std::string("\\/:*?\"<>|")) {
        const std::string name = std::string("Frame_#") + bad;
        EXPECT_EQ(FileNameHint(name, true), chars) << name;
        EXPECT_EQ(FileNameHint(name, false), chars) << name;
    }
    // The flag demands a '#': "Frame_" gets the '#' hint with true and no hint with false.
    EXPECT_EQ(FileNameHint("Frame_", true), hash);
    EXPECT_EQ(FileNameHint("Frame_", false), "");
    EXPECT_EQ(FileNameHint("Frame_#", true), "");
}

}  // namespace
