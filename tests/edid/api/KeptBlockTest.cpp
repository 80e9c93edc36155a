// Extension blocks that no codec reads are kept and given back byte for byte.
#include "edid/api/ECPrimary.h"
#include "edid/api/ECStandardRecognisers.h"
#include "eccodec.h"

#include "EdidDecodeCheck.h"
#include "EdidSamples.h"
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

using namespace edidtest;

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
