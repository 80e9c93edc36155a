/*
 * Checks three record helpers against fixed expectations. It covers the hand-laid byte layout of a
 * link event record and its read-back, how frame buffers are laid out and sized for each pixel
 * format, and the record-format table. For that table it checks lookup by code and the
 * per-pixel-kind lists that feed the save dialog's filter string.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/records/AudioBlockDescriptor.h"
#include "engine/records/DisplayState.h"
#include "engine/records/EventStore.h"
#include "engine/records/FrameDescriptor.h"
#include "engine/records/LinkEventRecord.h"
#include "engine/records/RecordFormat.h"
#include "engine/records/SnapshotStore.h"
#include "trvapi32_props.h"

namespace trv {
namespace {

TEST(LinkEventRecordTest, RecordFormIsHandLaidLittleEndianBytes)
{
    LinkEventRecord e;
    e.dataLength = 3;
    e.code = EVENT_AVI_INFOFRAME;
    e.timestamp = 0x0102030405060708ull;
    e.data[0] = 0xAA;
    e.data[1] = 0xBB;
    e.data[2] = 0xCC;
    e.data[64] = 0x5A;

    std::array<uint8_t, LinkEventRecord::kRecordSize> bytes{};
    e.Write(bytes.data());
    // Byte 0 is dataLength, byte 1 is the code (expected here as 130), bytes 2 to 9 hold the
    // timestamp low byte first, and the data starts at byte 10.
    const std::array<uint8_t, 13> head{3, 130, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xAA, 0xBB, 0xCC};
    for (std::size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(bytes[i], head[i]) << "byte " << i;
    // data[64] lands at byte 10 + 64 = 74, so the data area is written out beyond the three bytes
    // that dataLength counts.
    EXPECT_EQ(bytes[74], 0x5A);
    // Reading the written bytes must give back a record equal to the one written, so Write and
    // Read stay symmetric.
    EXPECT_EQ(LinkEventRecord::Read(bytes.data()), e);
}

TEST(FrameDescriptorTest, BuffersFollowThePixelFormat)
{
    struct Case {
        int32_t pixelFormat;
        bool raw24;     // 24-bit pixels are the raw block
        bool has48;     // a 48-bit buffer exists
        bool raw48;     // and it is the raw block
        int64_t extra;  // bytes beyond the raw block
    };
    // With 8x2 pixels, a 24-bit picture takes 8 * 2 * 3 = 48 bytes and a 48-bit one takes 96.
    const int32_t w = 8, h = 2, block = 100;
    const Case cases[] = {
        {PIXEL_FORMAT_RGB24, true, false, false, 0},
        {PIXEL_FORMAT_RGB48, false, true, true, w * h * 3},
        {PIXEL_FORMAT_PACKED30, false, true, false, w * h * 9},
    };
    for (const Case& c : cases) {
        FrameDescriptor f;
        f.AllocateBuffers(w, h, block, c.pixelFormat);
        EXPECT_EQ(f.pixels24 == f.rawBlock, c.raw24) << c.pixelFormat;
        EXPECT_EQ(f.pixels48 != nullptr, c.has48) << c.pixelFormat;
        EXPECT_EQ(f.pixels48 == f.rawBlock, c.raw48) << c.pixelFormat;
        EXPECT_EQ(f.HasSeparate24(), !c.raw24);
        // The 16 bytes past the block are part of every allocation. For PACKED30 the count is 100
        // + 16 + 144 = 260, because the extra 144 bytes are a separate 48-byte 24-bit buffer plus
        // a 96-byte 48-bit buffer.
        EXPECT_EQ(f.allocatedBytes, block + 16 + c.extra) << c.pixelFormat;
        // Every buffer is writable to its full size (ASan checks the ends).
        f.rawBlock[block + 15] = 1;
        // Writes the last byte, 47, of the 24-bit view, whether that view is the raw block or a
        // separate buffer.
        f.Pixels8()[w * h * 3 - 1] = 1;
        if (f.pixels48)
            f.pixels48[w * h * 6 - 1] = 1;
        // Releasing must zero the byte count and null the raw block, so a descriptor can be
        // allocated again.
        f.ReleaseBuffers();
        EXPECT_EQ(f.allocatedBytes, 0);
        EXPECT_EQ(f.rawBlock, nullptr);
    }
}

TEST(RecordFormatTest, CodesAreTheirRowsAndOutsideCodesHaveNone)
{
    // The table is indexed by code, so row i must carry code i for lookups to land on the right
    // row.
    for (std::size_t i = 0; i < kRecordFormats.size(); ++i)
        EXPECT_EQ(kRecordFormats[i].code, static_cast<int32_t>(i));
    EXPECT_EQ(FindRecordFormat(RECORD_FORMAT_PNG48)->extension, ".PNG");
    EXPECT_TRUE(FindRecordFormat(RECORD_FORMAT_RAW48)->deep);
    EXPECT_TRUE(FindRecordFormat(RECORD_FORMAT_IYU)->ycbcr);
    // Codes outside the table, above it or negative, give an empty optional instead of a row.
    EXPECT_FALSE(FindRecordFormat(13).has_value());
    EXPECT_FALSE(FindRecordFormat(-1).has_value());
}

TEST(RecordFormatTest, EachPixelKindListsItsFormatsAsTheSaveDialogShowsThem)
{
    // The dialog's filter strings, and the codes of their entries, as the
    // snapshot save dialog gives them for 24/48 bits and RGB/YCbCr.
    struct Case {
        bool ycbcr, deep;
        std::string filter;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {false,
         false,
         "JPEG (*.JPG)|*.JPG|Portable Pixel Map (*.PPM)|*.PPM|Portable Network Graphics (*.PNG)|*.PNG|"
         "Windows bitmap (*.BMP)|*.BMP|RAW Data (*.RAW)|*.RAW|ASCII (for Debug) (*.ASC)|*.ASC",
         {0, 1, 3, 5, 6, 8}},
        {true,
         false,
         "JPEG (*.JPG)|*.JPG|RAW Data (*.RAW)|*.RAW|ASCII (for Debug) (*.ASC)|*.ASC|UYVY 4:2:2 (*.YUV)|*.YUV|"
         "IYU2 4:4:4 (*.IYU)|*.IYU",
         {10, 6, 8, 11, 12}},
        {false,
         true,
         "Portable Pixel Map (*.PPM)|*.PPM|Portable Network Graphics (*.PNG)|*.PNG|RAW Data (*.RAW)|*.RAW|"
         "ASCII (for Debug) (*.ASC)|*.ASC",
         {2, 4, 7, 9}},
        {true, true, "RAW Data (*.RAW)|*.RAW|ASCII (for Debug) (*.ASC)|*.ASC", {7, 9}},
    };
    for (const Case& c : cases) {
        std::string filter;
        std::vector<int32_t> codes;
        // The list order is the dialog's order, not code order; for example, the 8-bit YCbCr list
        // puts 10 before 6 and 8.
        for (const RecordFormatInfo& format : RecordFormatsFor(c.ycbcr, c.deep)) {
            // The entries are joined as text|pattern pairs, with a '|' between entries and none
            // before the first.
            filter += (filter.empty() ? "" : "|") + std::string(format.filterText) + "|" + RecordFormatPattern(format);
            codes.push_back(format.code);
        }
        EXPECT_EQ(filter, c.filter) << "ycbcr " << c.ycbcr << ", deep " << c.deep;
        EXPECT_EQ(codes, c.codes) << "ycbcr " << c.ycbcr << ", deep " << c.deep;
    }
}

}  // namespace
}  // namespace trv
