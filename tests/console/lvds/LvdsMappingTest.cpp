// The LVDS map texts: the reader's rules, the file's exact bytes, the
// presets against the model's transmitter maps, the cell codes and keys.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "console/lvds/LvdsMapping.h"
#include "sim/source/LvdsLink.h"

namespace {

using namespace trv::console;

// A grid whose free cells all hold "Q", so every write shows.
LvdsMapping MarkedGrid()
{
    LvdsMapping m;
    m.cells.fill("Q");
    // The fixed pins keep their own texts and every other cell holds "Q". A parse that writes into
    // a fixed cell therefore still matches this grid when the cell is reset.
    for (int i = 0; i < 3; ++i)
        m.cells[static_cast<size_t>(kLvdsFixedPins[i])] = kLvdsFixedTexts[i];
    m.depthIndex = kLvdsDepth8;
    return m;
}

int Pin(const std::string& name)
{
    // A linear search through every pin name.
    for (int pin = 0; pin < kLvdsPinCount; ++pin)
        if (LvdsPinName(pin) == name)
            return pin;
    // An unknown name fails the test but returns pin 0, so the caller's indexing stays in range.
    ADD_FAILURE() << name;
    return 0;
}

constexpr char kMissingTag[] =
    "Cannot parse CSV file - Missing fill position indication (RXA, RXB, RXC, RXD or RXE field)";

TEST(LvdsMappingReader, FollowsTheTokenRules)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::map<std::string, std::string> changed;  // cells that differ from the marked grid
        int depth;
        std::string error;
    };
    // A row tag starts writing at bit 6, and each field moves one bit lower. After RXE0 writing
    // wraps to RXA6, as the R7 and R8 case shows. An empty field or empty line writes an empty
    // cell and advances, while a trailing empty field writes nothing.
    const Case cases[] = {
        {"a value in a fixed cell is reset", "RXC,R0\n", {}, kLvdsDepth8, ""},
        {"no line end after the last value", "RXC,R0", {}, kLvdsDepth8, ""},
        {"short lines, then the next tag",
         "RXB,R1,R2\r\nRXD,G1\r\n",
         {{"RXB6", "R1"}, {"RXB5", "R2"}, {"RXD6", "G1"}},
         kLvdsDepth8,
         ""},
        {"a long line runs on and wraps after RXE0",
         "RXE,R0,R1,R2,R3,R4,R5,R6,R7,R8\n",
         {{"RXE6", "R0"},
          {"RXE5", "R1"},
          {"RXE4", "R2"},
          {"RXE3", "R3"},
          {"RXE2", "R4"},
          {"RXE1", "R5"},
          {"RXE0", "R6"},
          {"RXA6", "R7"},
          {"RXA5", "R8"}},
         kLvdsDepth8,
         ""},
        {"an empty line empties a cell and advances",
         "RXA,R1\r\n\r\nG2\r\n",
         {{"RXA6", "R1"}, {"RXA5", ""}, {"RXA4", "G2"}},
         kLvdsDepth8,
         ""},
        {"empty fields", "RXB,,B3,", {{"RXB6", ""}, {"RXB5", "B3"}}, kLvdsDepth8, ""},
        {"case, spaces and carriage returns",
         "rxa, r5 ,B 1,g\r0\n",
         {{"RXA6", "R5"}, {"RXA5", "B1"}, {"RXA4", "G0"}},
         kLvdsDepth8,
         ""},
        {"other tokens are ignored", ",6,5,4\nRXA,R10,X1,7,\tR2,G3\n", {{"RXA6", "G3"}}, kLvdsDepth8, ""},
        {"the depth line", "colordepth10", {}, kLvdsDepth10, ""},
        {"an empty file", "", {}, kLvdsDepth8, ""},
        {"a code before any row tag", "R5,RXA,G1\n", {}, kLvdsDepth8, kMissingTag},
        {"a depth before the error stays", "ColorDepth6\nDE\n", {}, kLvdsDepth6, kMissingTag},
        {"a code at the very end without a tag", "ColorDepth10,B7", {}, kLvdsDepth10, kMissingTag},
    };
    // Each case starts from a fresh marked grid, so `changed` lists exactly the cells the parse
    // wrote.
    for (const Case& c : cases) {
        LvdsMapping m = MarkedGrid();
        // On error the depth may already be set while the cells stay as they were: ColorDepth6
        // before the untagged DE is kept.
        EXPECT_EQ(ParseLvdsMapping(c.bytes, m), c.error) << c.what;
        LvdsMapping expected = MarkedGrid();
        for (const auto& [name, text] : c.changed)
            expected.cells[static_cast<size_t>(Pin(name))] = text;
        EXPECT_EQ(m.cells, expected.cells) << c.what;
        EXPECT_EQ(m.depthIndex, c.depth) << c.what;
    }
}

TEST(LvdsMappingReader, ReportsTheCellsItWroteInOrder)
{
    LvdsMapping m = MarkedGrid();
    std::vector<int> written;
    ASSERT_EQ(ParseLvdsMapping("RXE,,R1\nRXC,B2", m, &written), "");
    // Writes into fixed cells are reported too, and a cell can appear more than once in the list.
    EXPECT_EQ(written,
              (std::vector<int>{Pin("RXE6"), Pin("RXE5"), Pin("RXC6"), Pin("RXC6"), Pin("RXC5"), Pin("RXC4")}));
    written.assign(1, 99);
    EXPECT_NE(ParseLvdsMapping("G1", m, &written), "");
    // On error the caller's vector is left as it was: it is neither cleared nor appended to.
    EXPECT_EQ(written, std::vector<int>{99});
}

// A custom map with empty cells, as the file must hold it byte for byte.
TEST(LvdsMappingFile, IsWrittenWithCrLfAndADepthLine)
{
    LvdsMapping m;
    // Preset 1 gives the base grid, and only RXE0 and the depth are then changed.
    ASSERT_EQ(ParseLvdsMapping(LvdsPresetText(1), m), "");
    m.cells[static_cast<size_t>(Pin("RXE0"))] = "B9";
    m.depthIndex = kLvdsDepth10;
    const std::string expected =
        ",6,5,4,3,2,1,0\r\n"
        "RXA,G2,R7,R6,R5,R4,R3,R2\r\n"
        "RXB,B3,B2,G7,G6,G5,G4,G3\r\n"
        "RXC,DE,VS,HS,B7,B6,B5,B4\r\n"
        "RXD,,B1,B0,G1,G0,R1,R0\r\n"
        "RXE,,,,,,,B9\r\n"
        "ColorDepth10\r\n";
    EXPECT_EQ(WriteLvdsMapping(m), expected);

    // Read back into a different grid it gives the same map.
    LvdsMapping back = MarkedGrid();
    // The grid starts at depth 6, so the check below shows that the file's depth line sets the
    // depth.
    back.depthIndex = kLvdsDepth6;
    ASSERT_EQ(ParseLvdsMapping(expected, back), "");
    EXPECT_EQ(back.cells, m.cells);
    EXPECT_EQ(back.depthIndex, kLvdsDepth10);

    // Texts are written as they stand; no depth selected writes the 8-bit line.
    m.cells[0] = "R ";
    m.depthIndex = kLvdsDepthNone;
    const std::string odd = WriteLvdsMapping(m);
    // The header line ",6,5,4,3,2,1,0\r\n" is 16 bytes, so offset 16 is the start of the RXA row.
    EXPECT_EQ(odd.substr(16, 8), "RXA,R ,R");
    // "ColorDepth8\r\n" is 13 bytes, so this reads the whole last line.
    EXPECT_EQ(odd.substr(odd.size() - 13), "ColorDepth8\r\n");
}

// Each preset's grid against the model's own transmitter maps.
TEST(LvdsPresets, MatchTheTransmitterMaps)
{
    const char* names[kLvdsPresetCount] = {"6bit", "jeita8", "jeita10", "vesa8", "vesa10"};
    const int depths[kLvdsPresetCount] = {6, 8, 10, 8, 10};
    const int modes[kLvdsPresetCount] = {6, 8, 10, 40, 42};
    for (int p = 0; p < kLvdsPresetCount; ++p) {
        LvdsMapping m = MarkedGrid();
        ASSERT_EQ(ParseLvdsMapping(LvdsPresetText(p), m), "") << p;
        const sim::LvdsCellMap model = *sim::LvdsMapByName(names[p]);
        for (int pin = 0; pin < kLvdsPinCount; ++pin) {
            // The model indexes cells as lane times kLvdsLaneBits plus bit, so this converts the
            // console's pin order to the model's cell order.
            const int cell = kLvdsLaneBits * LvdsPinLane(pin) + LvdsPinBit(pin);
            EXPECT_EQ(LvdsPinCode(m.cells[static_cast<size_t>(pin)]), model[static_cast<size_t>(cell)])
                << names[p] << " " << LvdsPinName(pin);
        }
        EXPECT_EQ(LvdsDepthBits(kLvdsModes[static_cast<size_t>(p)].depthIndex), depths[p]);
        EXPECT_EQ(kLvdsModes[static_cast<size_t>(p)].mapMode, modes[p]);
    }
    // The custom mode carries map mode 0, unlike every preset.
    EXPECT_EQ(kLvdsModes[kLvdsCustomMode].mapMode, 0);
}

TEST(LvdsCells, CodesValidityAndNames)
{
    struct Case {
        const char* text;
        int code;
        bool valid;
    };
    // HS, VS and DE are 0, 1 and 2. Rn, Gn and Bn are 16 + n, 32 + n and 48 + n, so G5 is 37.
    // Blank text is valid with code -1, and letter case and outer spaces are ignored, but an inner
    // space or a digit above 9 is invalid.
    const Case cases[] = {
        {"HS", 0, true},    {"VS", 1, true},   {"DE", 2, true},    {"R0", 16, true},  {"R9", 25, true},
        {"G5", 37, true},   {"B9", 57, true},  {"", -1, true},     {"  ", -1, true},  {"r5", 21, true},
        {" G1 ", 33, true}, {"R ", -1, false}, {"R10", -1, false}, {"X1", -1, false}, {"7", -1, false},
        {"B", -1, false},   {"GG", -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LvdsPinCode(c.text), c.code) << '"' << c.text << '"';
        EXPECT_EQ(LvdsPinTextValid(c.text), c.valid) << '"' << c.text << '"';
    }
    EXPECT_EQ(LvdsPinName(0), "RXA6");
    // The property grows with the pin (7116 for pin 0, 7150 for pin 34), and the tag is the pin
    // plus 1.
    EXPECT_EQ(LvdsPinProperty(0), 7116);
    EXPECT_EQ(LvdsPinTag(0), 1);
    EXPECT_EQ(LvdsPinName(34), "RXE0");
    EXPECT_EQ(LvdsPinProperty(34), 7150);
    EXPECT_EQ(LvdsPinTag(34), 35);
    EXPECT_EQ(LvdsPinName(kLvdsFixedPins[0]), "RXC6");
    EXPECT_EQ(LvdsPinName(kLvdsFixedPins[2]), "RXC4");
}

TEST(LvdsCells, TypedKeys)
{
    // b, g and r are upper-cased. Digits, space and the listed control codes are kept, and any
    // other key becomes 0.
    const std::pair<int, int> cases[] = {
        {'b', 'B'}, {'g', 'G'}, {'r', 'R'}, {'B', 'B'}, {'7', '7'}, {' ', ' '}, {8, 8},
        {22, 22},   {1, 1},     {26, 26},   {27, 0},    {'d', 0},   {'D', 0},   {',', 0},
    };
    for (auto [typed, kept] : cases)
        EXPECT_EQ(LvdsPinKey(typed), kept) << typed;
}

}  // namespace
