// Extension blocks that no codec reads are kept and given back byte for byte.
#include "edid/api/ECPrimary.h"
#include "edid/api/ECStandardRecognisers.h"
#include "eccodec.h"

#include "EdidDecodeCheck.h"
#include "FakeWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Block = std::vector<uint8_t>;

void Checksum(Block& b)
{
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[static_cast<size_t>(i)];
    b[127] = static_cast<uint8_t>(-sum);
}

void Put(Block& b, size_t at, const Block& bytes)
{
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// An EDID 1.4 base block announcing `extensions` blocks.
Block BaseBlock(uint8_t extensions)
{
    Block b(128, 0);
    Put(b, 0,
        {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x43, 0x34, 0x12, 0,    0,    0,    0,    12, 30, 1,
         4,    0xA5, 60,   34,   120,  0x0E, 0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54, 0,  0,  0});
    for (size_t i = 38; i < 54; ++i)
        b[i] = 1;
    Put(b, 54,
        {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x56, 0x50, 0x21, 0x00, 0x00, 0x1E});
    Put(b, 72, {0, 0, 0, 0xFD, 0, 24, 75, 26, 140, 60, 1, 10, 32, 32, 32, 32, 32, 32});
    Put(b, 90, {0, 0, 0, 0xFC, 0, 'T', 'e', 's', 't', ' ', 'M', 'o', 'n', 'i', 't', 'o', 'r', '\n'});
    Put(b, 108, {0, 0, 0, 0x10, 0});
    b[126] = extensions;
    Checksum(b);
    return b;
}

// A CTA-861 block: audio, video (VIC 97 among them) and video capability.
Block CeaBlock()
{
    Block b(128, 0);
    Put(b, 0, {0x02, 0x03, 21,   0x41, 0x23, 0x09, 0x07, 0x07, 0x45, 0x90, 0x01,
               0x04, 0x03, 0x61, 0x83, 0x01, 0x00, 0x00, 0xE2, 0x00, 0xC0});
    Checksum(b);
    return b;
}

// A DisplayID 1.2 extension section (published layout: version, payload
// length, product type, extension count, data blocks, section checksum)
// with a product identification block and one type I detailed timing
// (1920x1080 at 60 Hz).
Block DisplayIdBlock()
{
    Block b(128, 0);
    const Block data{0x00, 0x00, 12,   0x00, 0x90, 0x0C, 0x34, 0x12, 1,    0,    0,    0,    12,
                     30,   0,    0x03, 0x00, 20,   0x01, 0x3A, 0x00, 0x84, 0x7F, 0x07, 0x17, 0x01,
                     0x57, 0x80, 0x2B, 0x00, 0x37, 0x04, 0x2C, 0x00, 0x03, 0x80, 0x04, 0x00};
    Put(b, 0, {0x70, 0x12, static_cast<uint8_t>(data.size()), 0x03, 0x00});
    Put(b, 5, data);
    unsigned sum = 0;
    for (size_t i = 1; i < 5 + data.size(); ++i)
        sum += b[i];
    b[5 + data.size()] = static_cast<uint8_t>(-sum);
    Checksum(b);
    return b;
}

// A Display Information extension, version 1, every field "not given".
Block DisplayInformationBlock()
{
    Block b(128, 0);
    b[0] = 0x40;
    b[1] = 0x01;
    Checksum(b);
    return b;
}

std::string Join(const std::vector<Block>& blocks)
{
    std::string s;
    for (const Block& b : blocks)
        s.append(b.begin(), b.end());
    return s;
}

class KeptBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/eckeptXXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir = templ;
        primary.SetPrompts(&prompts);
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Text(const std::string& path)
    {
        ECEntry* e = primary.GetCollection().GetRoot()->FindByPath(path);
        return e ? e->GetKindText() : "<missing " + path + ">";
    }
    std::string Loaded()
    {
        std::string s;
        for (int i = 0; i < primary.GetBlockCount(); ++i) {
            uint8_t b[128];
            EXPECT_EQ(primary.GetBlock(i, b, 128), 128);
            s.append(reinterpret_cast<char*>(b), 128);
        }
        return s;
    }

    const std::vector<Block> edid{BaseBlock(3), CeaBlock(), DisplayIdBlock(), DisplayInformationBlock()};
    std::string dir;
    FakePrompts prompts;
    ECPrimary primary{nullptr, ECStandardRecognisers()};
};

TEST_F(KeptBlockTest, TestDataIsWhatAnOutsideDecoderReads)
{
    if (!edidtest::EdidDecodeInstalled())
        GTEST_SKIP() << "edid-decode is not installed";
    const std::string all = Join(edid);
    const std::string out = edidtest::EdidDecodeCheck(Block(all.begin(), all.end()));
    EXPECT_NE(out.find("Block 2, DisplayID Extension Block:"), std::string::npos) << out;
    EXPECT_NE(out.find("Block 3, Display Information Extension Block:"), std::string::npos) << out;
    EXPECT_NE(out.find("DTD:  1920x1080   60.000000 Hz"), std::string::npos) << out;
    EXPECT_EQ(out.find("(should be 0x"), std::string::npos) << out;  // no checksum is wrong
}

TEST_F(KeptBlockTest, BinAndEcdFilesComeBackByteForByte)
{
    const std::string all = Join(edid);
    Write("monitor.bin", all);
    primary.LoadBlocksFromFile(Path("monitor.bin"));
    ASSERT_EQ(primary.GetBlockCount(), 4);
    EXPECT_EQ(Loaded(), all);
    // The extension flag counts every block of the file.
    EXPECT_EQ(Text(":/0/Version/Extension flag"), "3");

    primary.SaveBlocksToFile(Path("again.bin"));
    EXPECT_EQ(Read("again.bin"), all);

    primary.SaveBlocksToFile(Path("monitor.ecd"));
    const std::string ecd = Read("monitor.ecd");
    EXPECT_NE(ecd.find(";2 - Block 2 [Extension 70h]:\r\n$00 - 70 12 26 03  00 00 00 0c\r\n"), std::string::npos)
        << ecd;
    EXPECT_NE(ecd.find(";3 - Block 3 [Extension 40h]:\r\n"), std::string::npos);
    primary.ClearBlocks();
    primary.LoadBlocksFromFile(Path("monitor.ecd"));
    EXPECT_EQ(Loaded(), all);
    primary.SaveBlocksToFile(Path("again.ecd"));
    EXPECT_EQ(Read("again.ecd"), ecd);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(KeptBlockTest, FlatInterfaceReturnsEveryBlock)
{
    EC_HANDLE h = EC_Create(0);
    ASSERT_NE(h, nullptr);
    for (size_t i = 0; i < edid.size(); ++i)
        EXPECT_EQ(EC_AddBlock(h, edid[i].data(), 128), static_cast<int>(i));
    int count = 0;
    EXPECT_EQ(EC_GetBlockCount(h, &count), 1);
    EXPECT_EQ(count, 4);
    for (int i = 0; i < count; ++i) {
        Block b(128);
        EXPECT_EQ(EC_GetBlock(h, i, b.data(), 128), 128);
        EXPECT_EQ(b, edid[static_cast<size_t>(i)]) << "block " << i;
    }
    EC_Destroy(h);
}

TEST_F(KeptBlockTest, FieldsShowTagChecksumAndBytesReadOnly)
{
    for (const Block& b : edid)
        ASSERT_GE(primary.AddBlock(b.data(), 128), 0);
    EXPECT_EQ(Text(":/2/Extension tag"), "0x70 (DisplayID Extension)");
    EXPECT_EQ(Text(":/3/Extension tag"), "0x40 (DI-EXT: Display Information Extension)");
    EXPECT_EQ(Text(":/3/Checksum"), "Good (BFh)");
    EXPECT_EQ(Text(":/2/Block data/Bytes 00h-0Fh"), "70 12 26 03 00 00 00 0C 00 90 0C 34 12 01 00 00");
    EXPECT_EQ(Text(":/3/Block data/Bytes 70h-7Fh"), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 BF");

    for (ECEntry* e : *primary.GetCollection().GetRoot()->GetEncodeChain()) {
        const std::string path = e->GetPath();
        if (path.rfind(":/2/", 0) == 0 || path.rfind(":/3/", 0) == 0) {
            EXPECT_TRUE(e->GetFlags() & ECT_READ_ONLY) << path;
            e->SetValue(ECVariant::OfInt(0));
        }
    }
    EXPECT_EQ(Loaded(), Join(edid));

    // Tags no standard names are kept too; the name says so.
    Block other = DisplayInformationBlock();
    other[0] = 0x23;
    Checksum(other);
    ASSERT_EQ(primary.AddBlock(other.data(), 128), 4);
    EXPECT_EQ(Text(":/4/Extension tag"), "0x23 (Unknown extension)");
    EXPECT_EQ(Text(":/0/Version/Extension flag"), "4");
}

TEST_F(KeptBlockTest, BlockWithBadChecksumIsStillRefused)
{
    Block bad = DisplayIdBlock();
    bad[127] ^= 0x01;
    ASSERT_EQ(primary.AddBlock(edid[0].data(), 128), 0);
    EXPECT_EQ(primary.AddBlock(bad.data(), 128), -1);
    EXPECT_EQ(primary.GetBlockCount(), 1);

    // In a file the refused block drops out and the blocks behind it move up.
    Write("bad.bin", Join({edid[0], bad, edid[3]}));
    primary.LoadBlocksFromFile(Path("bad.bin"));
    ASSERT_EQ(primary.GetBlockCount(), 2);
    EXPECT_EQ(Text(":/1/Extension tag"), "0x40 (DI-EXT: Display Information Extension)");
}

}  // namespace
