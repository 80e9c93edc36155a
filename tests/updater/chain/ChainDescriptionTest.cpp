#include "tests/updater/chain/ChainFixture.h"

#include "updater/chain/FpgaPartTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace trv::upd;
using namespace trv::upd::test;

namespace {

int Parse(PackageFixture& pkg, const std::string& text)
{
    pkg.Install(text, {1});
    ResetChain();
    ClearLastErrorText();
    const int h = MemFileOpen("x.cdf", "rb");
    EXPECT_EQ(h, 1);
    const int n = ParseChainFile();
    MemFileClose(h);
    return n;
}

}  // namespace

TEST(FpgaPartTable, RowsFamiliesAndKnownValues)
{
    std::set<std::string> names;
    for (const FpgaPart& p : kFpgaParts) {
        EXPECT_EQ(p.irLength, 10u);
        EXPECT_LE(std::string(p.name).size(), 19u);
        names.insert(p.name);
    }
    EXPECT_EQ(names.size(), kFpgaPartCount);
    EXPECT_EQ(kFpgaFamilies.front().firstRow, 0);
    for (std::size_t f = 1; f < kFpgaFamilies.size(); ++f)
        EXPECT_EQ(kFpgaFamilies[f].firstRow, kFpgaFamilies[f - 1].lastRow + 1);
    EXPECT_EQ(kFpgaFamilies.back().lastRow, 259);
    struct Row {
        int row;
        const char* name;
        std::uint32_t idcode, cells, cd;
        int family;
    };
    const Row rows[] = {
        {0, "EP1K10F256", 0x110100DD, 146, 146, 0},    {143, "EP1C20F324", 0x020840DD, 310, 197, 8},
        {174, "EP2C35F484", 0x020B40DD, 483, 296, 11}, {189, "BYPASS_DEV10", 0, 0, 0, 12},
        {196, "EP3C25F324", 0x020F30DD, 244, 149, 14}, {259, "EP3SE260F1517", 0x021040DD, 990, 238, 16}};
    for (const Row& r : rows) {
        const FpgaPart& p = kFpgaParts[static_cast<std::size_t>(r.row)];
        EXPECT_STREQ(p.name, r.name);
        EXPECT_EQ(p.idcode, r.idcode);
        EXPECT_EQ(p.boundaryCells, r.cells);
        EXPECT_EQ(p.confDoneCell, r.cd);
        EXPECT_EQ(FamilyOfRow(r.row), r.family);
    }
}

TEST(ChainLineHelpers, FirstWordAndKeys)
{
    EXPECT_EQ(FirstWord(" \tP ActionCode(Cfg)\n"), "P");
    EXPECT_EQ(FirstWord("\tP\tX Y"), "PX");
    EXPECT_EQ(FirstWord("N\n"), "N");
    ClearLastErrorText();
    EXPECT_EQ(GetKeyValue("FILE", "PATH(\"/MYFILE(/\") FILE(\"A.RBF\");"), "A.RBF");
    EXPECT_EQ(GetKeyValue("FILE", "PROFILE(X)"), std::nullopt);
    EXPECT_EQ(GetKeyValue("FILE", "FILE X"), std::nullopt);
    EXPECT_EQ(GetKeyValue("OPTIONS", "OPTIONS(FLAGS(0));"), "FLAGS0");
    EXPECT_TRUE(LastErrorText().empty());
    EXPECT_EQ(GetKeyValue("PATH", "PATH()"), std::nullopt);
    EXPECT_EQ(LastErrorText(), "Error: Invalid Action Code!\n");
}

TEST(ChainDescription, EntriesAndLookups)
{
    PackageFixture pkg;
    struct Case {
        const char* name;
        std::string text;
        int count;
        char action;
        std::uint32_t idcode;
        std::uint32_t irLength;
        int family;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"two lines", "P ActionCode(Cfg)\n  Device PartName(EP3C25F324) File(x.rbf);\n", 1, 'P', 0x020F30DD, 10, 14,
         ""},
        {"one line", "\tP ActionCode(Cfg) Device PartName(EP2C35F484) Path(\"/fw/\") File(\"a.rbf\");\n", 1, 'P',
         0x020B40DD, 10, 11, ""},
        {"unknown part", "P ActionCode(Cfg)\nDevice PartName(EPM240) File(x.rbf);\n", 1, 'B', 0, 0, 0, ""},
        {"unknown part with IR", "P ActionCode(Cfg)\nPartName(EPM240) InstructionReg(10) File(x.rbf);\n", 1, 'B', 0, 10,
         0, ""},
        {"bypass part", "P ActionCode(Ign)\nPartName(BYPASS_DEV10);\n", 1, 'B', 0, 10, 0, ""},
        {"row without values", "P ActionCode(Cfg)\nPartName(EP3C40F484);\n", 1, 'B', 0, 10, 0, ""},
        {"lower-case start", "p ActionCode(Cfg)\nPartName(EP3C25F324);\n", 0, 0, 0, 0, 0, ""},
        {"bad action", "P ActionCode(Prg)\nPartName(EP3C25F324);\n", 0, 0, 0, 0, 0,
         "\nError: Invalid ActionCode: PRG\n"},
        {"last line without LF", "P ActionCode(Cfg)\nPartName(EP3C25F324);", 0, 0, 0, 0, 0, ""},
        {"path too long", "P ActionCode(Cfg) Path(" + std::string(60, 'a') + ") PartName(EP3C25F324);\n", 0, 0, 0, 0, 0,
         "Error: PATH value longer than 59 characters: \"" + std::string(60, 'A') + "\"\n"},
        {"file too long", "P ActionCode(Cfg) File(" + std::string(19, 'f') + ".rbf);\n", 0, 0, 0, 0, 0,
         "Error: FILE value longer than 22 characters: \"" + std::string(19, 'F') + ".RBF\"\n"},
        {"unclosed value", "P ActionCode(Cfg) PartName(EP3C25F324;\n", 0, 0, 0, 0, 0,
         "Error: Missing ')' after PARTNAME!\n"},
        {"IR too long", "P ActionCode(Cfg) PartName(X) InstructionReg(4000000000);\n", 0, 0, 0, 0, 0,
         "Error: Invalid InstructionReg value: 4000000000\n"},
    };
    for (const Case& c : cases) {
        const int n = Parse(pkg, c.text);
        EXPECT_EQ(n, c.count) << c.name;
        EXPECT_EQ(LastErrorText(), c.error) << c.name;
        if (n != 1)
            continue;
        const ChainDevice& d = Chain().At(1);
        EXPECT_EQ(d.action, c.action) << c.name;
        EXPECT_EQ(d.idcode, c.idcode) << c.name;
        EXPECT_EQ(d.irLength, c.irLength) << c.name;
        EXPECT_EQ(Chain().familyIndex, c.family) << c.name;
    }
}

TEST(ChainDescription, MultiDeviceFileAsToolsWriteIt)
{
    PackageFixture pkg;
    const std::string text =
        "/* chain of the card */\n"
        "ChainStart;\n"
        "\tRevision(2);\n"
        "\n"
        "\tP ActionCode(Cfg)\n"
        "\t\tDevice PartName(EP1K10F256) Path(\"/fw/\") File(\"first.rbf\") Options(Flags(0));\n"
        "\tP ActionCode(Ign)\n"
        "\t\tDevice PartName(EP3C25F324) Options(Flags(0));\n"
        "\n"
        "ChainEnd;\n";
    ASSERT_EQ(Parse(pkg, text), 2);
    EXPECT_EQ(Chain().At(1).action, 'P');
    EXPECT_EQ(Chain().At(1).path, "/FW/");
    EXPECT_EQ(Chain().At(1).file, "FIRST.RBF");
    EXPECT_EQ(Chain().At(2).action, 'B');
    EXPECT_EQ(Chain().At(2).idcode, 0x020F30DDu);
    // The last part found sets the family for all.
    EXPECT_EQ(Chain().familyIndex, 14);

    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "P ActionCode(Ign) PartName(BYPASS_DEV10);\n";
    EXPECT_EQ(Parse(pkg, eleven), 0);
    EXPECT_EQ(LastErrorText(), "Error: More than 10 devices in the chain description!\n");
}

TEST(MemFile, SeekReadAndLines)
{
    PackageFixture pkg;
    const std::string longLine(200, 'x');
    pkg.Install(longLine + "\nab\ncd", {0xFF, 0x00, 0x7F});
    const int h = MemFileOpen("C:/Fw/Chain.CDF", "rb");
    ASSERT_EQ(h, 1);
    std::string line;
    ASSERT_TRUE(MemFileReadLine(line));
    EXPECT_EQ(line.size(), 159u);
    ASSERT_TRUE(MemFileReadLine(line));
    EXPECT_EQ(line, std::string(41, 'x') + "\n");
    ASSERT_TRUE(MemFileReadLine(line));
    EXPECT_EQ(line, "ab\n");
    EXPECT_FALSE(MemFileReadLine(line));
    MemFileClose(h);

    ASSERT_EQ(MemFileOpen("b.rbf", "rb"), 3);
    EXPECT_EQ(MemFileSize(), 3u);
    EXPECT_EQ(MemFileSeek(1, 2), 0);
    std::uint8_t b[3] = {};
    EXPECT_EQ(MemFileRead(b, 2), 0);
    EXPECT_EQ(MemFileRead(b, 1), 1);
    EXPECT_EQ(b[0], 0x7F);
    EXPECT_EQ(MemFileSeek(4, 0), 1);
    EXPECT_EQ(MemFileSeek(-1, 1), 0);
    EXPECT_EQ(MemFileSeek(0, 3), 1);
    EXPECT_EQ(MemFileOpen("b.sof", "rb"), 0);
    MemFileClose(3);

    SetPackageSource(nullptr, 0);
    EXPECT_EQ(MemFileOpen("x.cdf", "rb"), 0);
}

TEST(MemFile, UnreadableBlockRaises)
{
    std::string path = TestDir("chain") + "/badrbf.vxf";
    PackageBlock rbf{3, VXF_BLOCK_RBF, 1, 1, 1, {1, 2, 3}};
    rbf.badPayloadSum = true;
    WriteFile(path, BuildPackage({rbf}));
    VXFReader reader(path);
    SetPackageSource(&reader, 3);
    try {
        MemFileOpen("x.rbf", "rb");
        FAIL();
    } catch (const UpdaterError& e) {
        EXPECT_STREQ(e.what(), "Failed to read .RBF data");
    }
    EXPECT_THROW(MemFileOpen("x.cdf", "rb"), UpdaterError);
    SetPackageSource(nullptr, 0);
}
