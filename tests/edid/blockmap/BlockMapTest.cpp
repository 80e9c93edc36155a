#include "edid/blockmap/VESA_BME.h"
#include "edid/api/ECStandardRecognisers.h"
#include "edid/core/ECCollection.h"

#include <gtest/gtest.h>

#include "EdidDecodeCheck.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Block = std::vector<uint8_t>;

Block Sum(Block b)
{
    unsigned s = 0;
    for (int i = 0; i < 127; ++i)
        s += b[i];
    b[127] = static_cast<uint8_t>(0u - s);
    return b;
}

Block Base()
{
    Block b(128, 0);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(b.data(), header, 8);
    b[18] = 1;
    b[19] = 3;
    return Sum(b);
}

Block Cea()
{
    Block b(128, 0);
    b[0] = 0x02;
    b[1] = 0x03;
    b[2] = 0x06;
    b[4] = 0x41;
    b[5] = 0x10;
    return Sum(b);
}

Block Map(uint8_t stale = 0)
{
    Block b(128, 0);
    b[0] = 0xF0;
    b[1] = stale;
    return Sum(b);
}

class BlockMap : public ::testing::Test {
protected:
    BlockMap() : collection(ECMessageSink::Bind<&BlockMap::Sink>(this), ECStandardRecognisers()) {}

    int Add(const Block& b) { return collection.AddBlock(b.data(), 128); }
    Block Bytes(int i) const
    {
        Block out(128);
        collection.GetBlock(i)->CopyBytes(out.data(), 128);
        return out;
    }
    static bool Good(const Block& b)
    {
        unsigned s = 0;
        for (uint8_t x : b)
            s += x;
        return (s & 0xFF) == 0;
    }
    std::string Text(const std::string& path)
    {
        ECEntry* e = collection.GetRoot()->FindByPath(path);
        return e ? e->GetKindText() : "<missing>";
    }
    void Sink(int level, const std::string& text) { messages.emplace_back(level, text); }

    std::vector<std::pair<int, std::string>> messages;
    ECCollection collection;
};

TEST_F(BlockMap, FollowsTheCollection)
{
    ASSERT_EQ(Add(Base()), 0);
    ASSERT_EQ(Add(Map(0x10)), 1);
    ASSERT_EQ(Add(Cea()), 2);
    ASSERT_EQ(Add(Cea()), 3);
    Block map = Bytes(1);
    EXPECT_EQ(map[1], 0x02);
    EXPECT_EQ(map[2], 0x02);
    EXPECT_TRUE(std::all_of(map.begin() + 3, map.end() - 1, [](uint8_t x) { return x == 0; }));
    EXPECT_TRUE(Good(map));
    EXPECT_EQ(Text(":/1/Block map/Extension Block 2"), "CEA-EXT: CEA 861 Series Extension");
    EXPECT_EQ(Text(":/1/Block map/Extension Block 127"), "Un-used");
    EXPECT_EQ(collection.GetBlock(1)->GetBlockName(), "Block 1 [VESA BME]");

    ASSERT_EQ(Add(Cea()), 4);
    map = Bytes(1);
    EXPECT_EQ(map[3], 0x02);
    EXPECT_TRUE(Good(map));

    collection.ClearBlocks();
    Add(Base());
    Add(Map(0x10));
    map = Bytes(1);
    EXPECT_TRUE(std::all_of(map.begin() + 1, map.end() - 1, [](uint8_t x) { return x == 0; }));
    EXPECT_TRUE(Good(map));
}

TEST_F(BlockMap, SecondMapAt128CoversTheBlocksBehindIt)
{
    Add(Base());
    Add(Map());
    for (int i = 2; i < 128; ++i)
        ASSERT_EQ(Add(Cea()), i);
    ASSERT_EQ(Add(Map()), 128);
    Add(Cea());
    Add(Cea());
    const Block first = Bytes(1);
    EXPECT_EQ(first[126], 0x02);  // block 127
    EXPECT_TRUE(Good(first));
    const Block second = Bytes(128);
    EXPECT_EQ(second[1], 0x02);
    EXPECT_EQ(second[2], 0x02);
    EXPECT_EQ(second[3], 0x00);
    EXPECT_TRUE(Good(second));
    EXPECT_EQ(Text(":/128/Block map/Extension Block 129"), "CEA-EXT: CEA 861 Series Extension");
}

TEST_F(BlockMap, MapElsewhereIsKeptAsLoaded)
{
    Add(Base());
    Add(Cea());
    Block odd = Map(0x20);
    ASSERT_EQ(Add(odd), 2);
    bool warned = false;
    for (const auto& m : messages)
        warned = warned || m.second == "VESA Block Map Extension block index should be either 1 or 128";
    EXPECT_TRUE(warned);
    EXPECT_EQ(Bytes(2), odd);
    EXPECT_EQ(Text(":/2/Block map/Extension Block 3"), "<missing>");
}

TEST_F(BlockMap, UnknownTagsAreNamed)
{
    Add(Base());
    Block map = Map();
    Add(map);
    uint8_t* bytes = collection.GetBlock(1)->GetBytes();
    bytes[5] = 0x20;
    EXPECT_EQ(Text(":/1/Block map/Extension Block 6"), "Unkonw");
    bytes[5] = 0xFF;
    EXPECT_EQ(Text(":/1/Block map/Extension Block 6"), "Extension defined by the display manufacturer");
}

// A conforming base block, its extension count raised to three.
Block CheckedBase()
{
    Block b = {
        0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x52, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00,
        0x0A, 0x1E, 0x01, 0x03, 0x80, 0x3C, 0x22, 0x78, 0x0E, 0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26,
        0x0F, 0x50, 0x54, 0x21, 0x08, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C,
        0x45, 0x00, 0x56, 0x50, 0x21, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x32, 0x4B, 0x1E,
        0x53, 0x11, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x54,
        0x52, 0x56, 0x20, 0x47, 0x72, 0x61, 0x62, 0x62, 0x65, 0x72, 0x0A, 0x20, 0x00, 0x00, 0x00, 0x10,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB4,
    };
    b[126] = 3;
    return Sum(b);
}

TEST_F(BlockMap, ReadsTheSameInEdidDecode)
{
    if (!edidtest::EdidDecodeInstalled())
        GTEST_SKIP() << "edid-decode is not installed";
    Add(CheckedBase());
    Add(Map(0x10));
    Block first = Cea();
    first[4] = 0xE2;  // video capability: RGB and YCC quantization selectable
    first[5] = 0x00;
    first[6] = 0xC0;
    first[2] = 7;
    first[3] = 0x40;  // byte 3 is the same in every CTA block
    Block second = Cea();
    second[3] = 0x40;  // basic audio
    second[4] = 0x83;  // speaker allocation
    second[5] = 0x01;
    second[6] = 0x00;
    second[7] = 0x00;
    second[2] = 8;
    Add(Sum(first));
    Add(Sum(second));
    Block edid;
    for (int i = 0; i < collection.GetBlockCount(); ++i) {
        const Block b = Bytes(i);
        edid.insert(edid.end(), b.begin(), b.end());
    }
    const std::string out = edidtest::EdidDecodeCheck(edid);
    for (const char* reading : {"Block Map Extension Block", "Block   2: CTA-861 Extension Block",
                                "Block   3: CTA-861 Extension Block", "EDID conformity: PASS"})
        EXPECT_NE(out.find(reading), std::string::npos) << reading << "\n" << out;
}

}  // namespace
