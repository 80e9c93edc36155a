#include "CeaHarness.h"

#include "edid/cea/CeaTables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const std::vector<uint8_t> kDtd(kDefaultDtdImage, kDefaultDtdImage + 18);
const std::string kVersion = BlockPath() + "/CEA Extensions Version";
const std::string kCount = kVersion + "/CEA Data block count";
const std::string kDescriptors = kVersion + "/18-Byte Descriptors in this block";

std::vector<uint8_t> Dtd(uint8_t tweak)
{
    std::vector<uint8_t> d = kDtd;
    d[17] = tweak;
    return d;
}

TEST(CeaBlock, RecognisesOnlyTag02Of128Bytes)
{
    std::vector<uint8_t> b = MakeCea({{0x41, 0x10}});
    EXPECT_NE(IsCEA861Block(b.data(), 128), nullptr);
    EXPECT_EQ(IsCEA861Block(b.data(), 127), nullptr);
    b[0] = 0x03;
    EXPECT_EQ(IsCEA861Block(b.data(), 128), nullptr);
}

TEST(CeaBlock, AddingRepairsChecksumAndClosesDescriptorGaps)
{
    std::vector<uint8_t> b = MakeCea({{0x41, 0x10}}, {Dtd(1), std::vector<uint8_t>(18, 0), Dtd(2)});
    b[127] ^= 0x55;
    CeaHarness h;
    ASSERT_EQ(h.Add(b), 0);
    const auto out = h.Bytes();
    EXPECT_TRUE(ChecksumGood(out));
    EXPECT_EQ(out[2], 6);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 6, out.begin() + 24), Dtd(1));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 24, out.begin() + 42), Dtd(2));
    EXPECT_EQ(h.Text(kDescriptors), "2");
    EXPECT_TRUE(h.HasMessage("CEA-861 block at index 0"));
}

// A last descriptor or data block ending at byte 126 is kept: byte 127 is the
// checksum, so 126 is the last byte either may use.
TEST(CeaBlock, BlocksEndingAtByte126Survive)
{
    const std::vector<uint8_t> fill(15, 0);
    std::vector<uint8_t> db = {0x4E};
    for (int i = 1; i <= 14; ++i)
        db.push_back(static_cast<uint8_t>(i));
    const auto withDescriptors = MakeCea({db}, {Dtd(1), Dtd(2), Dtd(3), Dtd(4), Dtd(5), Dtd(6)});
    ASSERT_EQ(withDescriptors[2], 19);

    std::vector<uint8_t> big = {0x5F};
    for (int i = 1; i <= 31; ++i)
        big.push_back(static_cast<uint8_t>(i));
    std::vector<uint8_t> last = {0x5A};
    for (int i = 1; i <= 26; ++i)
        last.push_back(static_cast<uint8_t>(i));
    const auto onlyData = MakeCea({big, big, big, last});
    ASSERT_EQ(onlyData[2], 127);

    for (const auto& block : {withDescriptors, onlyData}) {
        CeaHarness h;
        ASSERT_EQ(h.Add(block), 0);
        EXPECT_EQ(h.Bytes(), block);
        for (const auto& m : h.messages)
            EXPECT_EQ(m.first, EC_LEVEL_WARNING) << m.second;
    }
    CeaHarness h;
    h.Add(withDescriptors);
    EXPECT_EQ(h.Find(kDescriptors)->GetHint(), "0 - 6");
}

struct OffsetCase {
    const char* name;
    uint8_t d;
    int dataBlocks;
    int descriptors;
};

TEST(CeaBlock, DescriptorOffsetDecidesWhatIsRead)
{
    const OffsetCase cases[] = {
        {"d = 0 reads nothing", 0, 0, 0},
        {"d = 4: descriptors only", 4, 0, 1},
        {"d above 109: data blocks only", 112, 2, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b(128, 0);
        b[0] = 0x02;
        b[1] = 0x03;
        b[2] = c.d;
        b[3] = 0x01;  // one native DTD keeps d after the re-pack
        if (c.d == 4) {
            std::memcpy(&b[4], kDefaultDtdImage, 18);
        } else {
            b[4] = 0x41;
            b[5] = 0x10;
            b[6] = 0x41;
            b[7] = 0x04;
            std::memcpy(&b[40], kDefaultDtdImage, 18);
        }
        CeaHarness h;
        ASSERT_EQ(h.Add(b), 0) << c.name;
        EXPECT_EQ(h.Text(kCount), std::to_string(c.dataBlocks)) << c.name;
        EXPECT_EQ(h.Text(kDescriptors), std::to_string(c.descriptors)) << c.name;
    }
}

TEST(CeaBlock, EmptyBlockRepacksToZeroOffset)
{
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x02;
    b[1] = 0x03;
    b[2] = 0x04;
    b[120] = 0x77;  // stale byte behind the last descriptor position
    CeaHarness h;
    ASSERT_EQ(h.Add(b), 0);
    const auto out = h.Bytes();
    EXPECT_EQ(out[2], 0);
    EXPECT_TRUE(std::all_of(out.begin() + 4, out.end() - 1, [](uint8_t x) { return x == 0; }));
    EXPECT_TRUE(ChecksumGood(out));
}

TEST(CeaBlock, VersionAndNativeCountRangeChecks)
{
    CeaHarness h;
    h.Add(MakeCea({{0x41, 0x10}}));
    h.SetInt(kVersion, 4);
    EXPECT_TRUE(h.HasMessage("Version range error - Possible versios are 1, 2 and 3."));
    EXPECT_EQ(h.Bytes()[1], 3);
    h.SetInt(kVersion, 2);
    EXPECT_EQ(h.Text(kVersion), "2 (NOTE: Codecs are V3 only)");
    h.SetInt(kVersion + "/Native DTD's in entire E-EDID", 15);
    EXPECT_EQ(h.Bytes()[3] & 0x0F, 15);
    h.SetInt(kVersion + "/Native DTD's in entire E-EDID", 16);
    EXPECT_TRUE(h.HasMessage("Out of range - Possible range 0-15"));
    h.SetInt(kVersion + "/Basic audio", 1);
    EXPECT_EQ(h.Bytes()[3], 0x40 | 15);
    EXPECT_TRUE(ChecksumGood(h.Bytes()));
}

TEST(CeaBlock, DescriptorCountAddsDefaultTimingsAndRefusesTooMany)
{
    CeaHarness h;
    h.Add(MakeCea({{0x41, 0x10}}, {}, 0x01));
    EXPECT_EQ(h.Text(kDescriptors), "0");
    h.SetInt(kDescriptors, 2);
    auto out = h.Bytes();
    EXPECT_EQ(h.Text(kDescriptors), "2");
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 6, out.begin() + 24), kDtd);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 24, out.begin() + 42), kDtd);
    h.SetInt(kDescriptors, 7);
    EXPECT_TRUE(h.HasMessage("Range error - Too many 18 byte descriptors."));
    h.SetInt(kDescriptors, 1);
    out = h.Bytes();
    EXPECT_EQ(h.Text(kDescriptors), "1");
    EXPECT_TRUE(std::all_of(out.begin() + 24, out.end() - 1, [](uint8_t x) { return x == 0; }));
    EXPECT_TRUE(ChecksumGood(out));
}

TEST(CeaBlock, DataBlockCountOutside0To64IsRefused)
{
    CeaHarness h;
    h.Add(MakeCea({{0x41, 0x10}}));
    const auto before = h.Bytes();
    for (int v : {65, -1, 1000}) {
        h.messages.clear();
        h.SetInt(kCount, v);
        EXPECT_TRUE(h.HasMessage("Out of range - Possible range 0-64")) << v;
        EXPECT_EQ(h.Text(kCount), "1");
        EXPECT_EQ(h.Bytes(), before);
    }
}

// New data blocks are never written with L = 0, which would end the data
// block scan and lose every block behind it on the next load.
TEST(CeaBlock, NoDataBlockIsWrittenWithLengthZero)
{
    CeaHarness h;
    h.Add(MakeCea({{0x41, 0x10}}, {kDtd}, 0x01));
    h.SetInt(kCount, 3);
    h.SetInt(DataBlockPath(2), 4);  // VESA DTC
    auto out = h.Bytes();
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.begin() + 10),
              (std::vector<uint8_t>{0x41, 0x10, 0x01, 0x00, 0xA1, 0x00}));
    EXPECT_EQ(h.Text(DataBlockPath(1)), "RESERVED (0)");
    for (const char* path : {"/Audio Data Block count"}) {
        h.SetInt(DataBlockPath(2), 0);
        h.messages.clear();
        h.SetInt(DataBlockPath(2) + path, 0);
        EXPECT_TRUE(h.HasMessage("Out of range - Possible range 1-10"));
    }
    h.SetInt(DataBlockPath(2), 1);
    h.SetInt(DataBlockPath(2) + "/Short video descriptor count", 0);
    EXPECT_TRUE(h.HasMessage("Out of range - Possible range 1-31"));
    h.SetInt(DataBlockPath(2), 99);
    EXPECT_EQ(h.Text(DataBlockPath(2)), "Video");

    CeaHarness again;
    again.Add(h.Bytes());
    EXPECT_EQ(again.Text(kCount), "3");
    EXPECT_EQ(again.Text(kDescriptors), "1");
    EXPECT_EQ(again.Fields(), h.Fields());
}

TEST(CeaBlock, LoweringAndRaisingTheCountBringsBlocksBack)
{
    const auto b = MakeCea({{0x41, 0x10}, {0x23, 0x09, 0x07, 0x07}, {0x83, 0x01, 0x00, 0x00}});
    CeaHarness h;
    h.Add(b);
    h.SetInt(kCount, 1);
    EXPECT_EQ(h.Bytes()[2], 6);
    h.SetInt(kCount, 3);
    EXPECT_EQ(h.Bytes(), b);
}

TEST(CeaBlock, OverrunKeepsWhatFitsParseable)
{
    std::vector<uint8_t> big = {0x5F};
    for (int i = 1; i <= 31; ++i)
        big.push_back(static_cast<uint8_t>(i));
    CeaHarness h;
    h.Add(MakeCea({big, big, big}, {kDtd}));
    h.messages.clear();
    h.SetInt(kCount, 4);
    h.SetInt(DataBlockPath(3), 10);  // 32-byte display device block no longer fits
    EXPECT_TRUE(
        h.HasMessage("CEA-861 codec internal error triggered with message:\r\n'SaveCEABlock() Failed - "
                     "Target space overrun'."));
    const auto out = h.Bytes();
    EXPECT_TRUE(ChecksumGood(out));
    EXPECT_EQ(out[2], 100);
    CeaHarness again;
    again.Add(out);
    EXPECT_EQ(again.Text(kCount), "3");
}

TEST(CeaBlock, NameAndReleaseThroughTheCollection)
{
    CeaHarness h;
    h.Add(MakeCea({{0x41, 0x10}}));
    h.Add(MakeCea({{0x41, 0x04}}));
    EXPECT_EQ(h.collection.GetBlock(1)->GetBlockName(), "Block 1 [CEA 861]");
    h.collection.ClearBlocks();
    EXPECT_EQ(h.collection.GetBlockCount(), 0);
}

}  // namespace

namespace {

TEST(CeaBlock, DescriptorEditsRepackTheBlock)
{
    CeaHarness h;
    h.Add(MakeCea({{0x41, 0x10}}, {kDtd}));
    const std::string d0 = kDescriptors + "/Descriptor 0";
    EXPECT_EQ(h.Text(d0), "Detailed Timing Descriptor");
    h.SetInt(d0, 4);
    h.SetText(d0 + "/Display product name", "Grabber");
    const auto out = h.Bytes();
    EXPECT_EQ(out[6 + 3], 0xFC);
    EXPECT_EQ(std::string(out.begin() + 6 + 5, out.begin() + 6 + 12), "Grabber");
    EXPECT_TRUE(ChecksumGood(out));
    CeaHarness again;
    again.Add(out);
    EXPECT_EQ(again.Fields(), h.Fields());
}

}  // namespace
