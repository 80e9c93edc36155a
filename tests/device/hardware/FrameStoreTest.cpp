#include <gtest/gtest.h>

#include "device/hwio/HardwareRecords.h"

namespace trv::dev {

TEST(FrameStoreLayout, DividesTheCardMemoryIntoFrameSlots)
{
    struct Case {
        const char* what;
        FrameStoreParams params;
        uint32_t cfg1, frameWords, firstPage, pagesPerFrame, slots;
    } cases[] = {
        {"1080p 24-bit on 256", {256, 0, 1920, 1080, 0, 0}, 0x00F, 480 * 1080 / 2 + 1, 64, 64, 31},
        {"1080p 24-bit on 4096", {4096, 0, 1920, 1080, 0, 0}, 0x10F, 480 * 1080 / 2 + 1, 4, 4, 511},
        {"512 lays out like 256", {512, 0, 1920, 1080, 0, 0}, 0x00F, 480 * 1080 / 2 + 1, 64, 64, 31},
        {"8192 lays out like 256", {8192, 0, 1920, 1080, 0, 0}, 0x00F, 480 * 1080 / 2 + 1, 64, 64, 31},
        {"1024", {1024, 0, 1920, 1080, 0, 0}, 0x04F, 480 * 1080 / 2 + 1, 16, 16, 127},
        {"2048", {2048, 0, 1920, 1080, 0, 0}, 0x08F, 480 * 1080 / 2 + 1, 8, 8, 255},
        {"odd hStart adds a word per line", {256, 1, 1920, 1080, 0, 0}, 0x00F, (481 * 1080 + 1) / 2 + 1, 64, 64, 31},
        {"wide components: 3 pixels a word", {4096, 0, 1920, 1080, 0, 1}, 0x10F, 640 * 1080 / 2 + 1, 4, 6, 340},
        {"interlaced leaves out 0xC", {4096, 0, 1920, 540, 1, 0}, 0x103, 480 * 540 / 2 + 1, 4, 2, 1022},
        {"empty window is capped at 1023 slots", {4096, 0, 0, 1080, 0, 0}, 0x10F, 1, 4, 1, 1023},
    };
    for (const Case& c : cases) {
        FrameStoreLayout l = ComputeFrameStoreLayout(c.params);
        EXPECT_EQ(l.cfg1, c.cfg1) << c.what;
        EXPECT_EQ(l.frameWords, c.frameWords) << c.what;
        EXPECT_EQ(l.firstPage, c.firstPage) << c.what;
        EXPECT_EQ(l.pagesPerFrame, c.pagesPerFrame) << c.what;
        EXPECT_EQ(l.slots, c.slots) << c.what;
    }
}

TEST(FrameStoreLayout, AFrameLargerThanTheMemoryGetsNoSlot)
{
    FrameStoreLayout l = ComputeFrameStoreLayout({256, 0, 16383, 8191, 0, 1});
    EXPECT_EQ(l.slots, 0u);
}

TEST(PixelFormats, SixteenCodesWithTheirFormatterBits)
{
    struct Case {
        int32_t format;
        uint32_t bits;
        int32_t limit;
        int32_t wide;
    } cases[] = {
        {1, 0x000, 0xFF00, 0},  {2, 0x008, 0xFF00, 0},  {3, 0x004, 0xFF00, 0},  {4, 0x00C, 0xFF00, 0},
        {5, 0x002, 0xFFF0, 1},  {6, 0x00A, 0xFFF0, 1},  {9, 0x006, 0xFFF0, 1},  {10, 0x00E, 0xFFF0, 1},
        {15, 0x009, 0xFFC0, 0}, {16, 0x001, 0xFFC0, 0}, {17, 0x180, 0xFF00, 0}, {20, 0x182, 0xFFF0, 1},
        {22, 0x080, 0xFF00, 0}, {23, 0x100, 0xFF00, 0}, {28, 0x082, 0xFFF0, 1}, {30, 0x102, 0xFFF0, 1},
    };
    for (const Case& c : cases) {
        PixelFormatSetup s;
        ASSERT_TRUE(LookupPixelFormat(c.format, &s)) << c.format;
        EXPECT_EQ(s.dfBits, c.bits) << c.format;
        EXPECT_EQ(s.crcMaskLimit, c.limit) << c.format;
        EXPECT_EQ(s.wideComponents, c.wide) << c.format;
    }
    PixelFormatSetup s;
    for (int32_t missing : {0, 7, 8, 11, 18, 31, -1})
        EXPECT_FALSE(LookupPixelFormat(missing, &s)) << missing;
}

}  // namespace trv::dev
