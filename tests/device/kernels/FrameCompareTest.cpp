#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "device/kernels/CompareBlockKernels.h"
#include "device/kernels/FrameCompare.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

constexpr int32_t kAll = 0xFF00;

CompareSettings Settings(int32_t order, int32_t operation, int32_t r, int32_t g, int32_t b)
{
    return CompareSettings{order, operation, r, g, b};
}

bool SameStatistics(const CompareStatistics& x, const CompareStatistics& y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Two frames of n pixels, 8-byte aligned, equal until a test changes them.
struct Frames {
    explicit Frames(size_t n) : a(3 * n + 8, 0x40), b(3 * n + 8, 0x40), diff(3 * n + 8, 0xEE) {}
    uint8_t* A() { return Aligned(a); }
    uint8_t* B() { return Aligned(b); }
    uint8_t* Diff() { return Aligned(diff); }
    static uint8_t* Aligned(std::vector<uint8_t>& v)
    {
        auto p = reinterpret_cast<uintptr_t>(v.data());
        return v.data() + ((8 - (p & 7)) & 7);
    }
    std::vector<uint8_t> a, b, diff;
};

TEST(CompareFrames, XorCountsMaskedDifferencesPerComponent)
{
    Frames f(10);
    f.B()[0] ^= 0x81;          // pixel 0, R: 0x80 inside the mask, 0x01 outside
    f.B()[3 * 4 + 1] ^= 0x10;  // pixel 4, G
    f.B()[3 * 9 + 2] ^= 0x01;  // pixel 9, B: outside its mask
    CompareStatistics st{};
    ASSERT_EQ(CompareFrames(Settings(1, 1, 0xF000, kAll, 0xFE00), 10, 1, f.A(), f.B(), f.Diff(), st), ERR_NONE);
    EXPECT_EQ(st.pixelsR, 1u);
    EXPECT_EQ(st.pixelsG, 1u);
    EXPECT_EQ(st.pixelsB, 0u);
    EXPECT_EQ(st.pixelsTotal, 10u);
    EXPECT_EQ(st.bitsR, 0x8000u);
    EXPECT_EQ(st.bitsG, 0x1000u);
    EXPECT_EQ(st.bitsB, 0u);
    EXPECT_EQ(st.framesFailed, 1u);
    EXPECT_EQ(st.framesR, 1u);
    EXPECT_EQ(st.framesG, 1u);
    EXPECT_EQ(st.framesB, 0u);
    EXPECT_EQ(f.Diff()[0], 0x80);
    EXPECT_EQ(f.Diff()[3 * 4 + 1], 0x10);
    EXPECT_EQ(f.Diff()[3 * 9 + 2], 0x00);
    EXPECT_EQ(f.Diff()[30], 0xEE) << "diff written past the frame";

    // A second frame adds to the totals.
    ASSERT_EQ(CompareFrames(Settings(1, 1, 0xF000, kAll, 0xFE00), 10, 1, f.A(), f.B(), f.Diff(), st), ERR_NONE);
    EXPECT_EQ(st.pixelsR, 2u);
    EXPECT_EQ(st.pixelsTotal, 20u);
    EXPECT_EQ(st.framesFailed, 2u);
    EXPECT_EQ(st.framesB, 0u);
}

TEST(CompareFrames, OnlyMaskedComponentsCount)
{
    Frames f(16);
    for (size_t i = 0; i < 3 * 16; ++i)
        f.B()[i] = 0x00;  // every byte differs in 0x40
    CompareStatistics st{};
    ASSERT_EQ(CompareFrames(Settings(1, 1, kAll, 0, 0), 4, 4, f.A(), f.B(), f.Diff(), st), ERR_NONE);
    EXPECT_EQ(st.pixelsR, 16u);
    EXPECT_EQ(st.pixelsG, 0u);
    EXPECT_EQ(st.pixelsB, 0u);
    EXPECT_EQ(st.bitsR, 0x4000u);
    EXPECT_EQ(st.framesR, 1u);
    EXPECT_EQ(st.framesG + st.framesB, 0u);
}

TEST(CompareFrames, ChannelOrderTwoReadsBlueFirst)
{
    Frames f(8);
    f.B()[0] ^= 0x80;  // byte 0 is B in channel order 2
    CompareStatistics st{};
    ASSERT_EQ(CompareFrames(Settings(2, 1, 0, 0, kAll), 8, 1, f.A(), f.B(), f.Diff(), st), ERR_NONE);
    EXPECT_EQ(st.pixelsB, 1u);
    EXPECT_EQ(st.bitsB, 0x8000u);
    EXPECT_EQ(st.pixelsR, 0u);
    EXPECT_EQ(st.framesB, 1u);
}

TEST(CompareFrames, SubtractStoresWrappedDifferenceWithoutOrValues)
{
    Frames f(8);
    f.A()[4] = 0x10;
    f.B()[4] = 0x20;
    CompareStatistics st{};
    st.bitsG = 0x0100;
    ASSERT_EQ(CompareFrames(Settings(1, 2, 0, 0x0100, 0), 8, 1, f.A(), f.B(), f.Diff(), st), ERR_NONE);
    EXPECT_EQ(f.Diff()[4], 0xF0);
    EXPECT_EQ(f.Diff()[0], 0x00);
    EXPECT_EQ(st.pixelsG, 1u);
    EXPECT_EQ(st.pixelsR + st.pixelsB, 0u);
    EXPECT_EQ(st.bitsG, 0x0100u) << "subtract leaves the OR statistics as they were";
    EXPECT_EQ(st.framesFailed, 1u);
}

TEST(CompareFrames, RefusalsChangeNothing)
{
    Frames f(16);
    f.B()[0] ^= 0xFF;
    struct Case {
        const char* what;
        CompareSettings settings;
        int width, height;
        int offsetA, offsetDiff;
        bool nullB;
        int expected;
    };
    const Case cases[] = {
        {"all masks 0", Settings(1, 1, 0, 0, 0), 16, 1, 0, 0, false, ERR_NONE},
        {"channel order 3", Settings(3, 1, kAll, kAll, kAll), 16, 1, 0, 0, false, ERR_INVALID_PARAMETER},
        {"channel order 3, subtract", Settings(3, 2, kAll, kAll, kAll), 16, 1, 0, 0, false, ERR_INVALID_PARAMETER},
        {"operation 3", Settings(1, 3, kAll, kAll, kAll), 16, 1, 0, 0, false, ERR_INVALID_PARAMETER},
        {"7 pixels", Settings(1, 1, kAll, kAll, kAll), 7, 1, 0, 0, false, ERR_INVALID_PARAMETER},
        {"negative width", Settings(1, 1, kAll, kAll, kAll), -16, 1, 0, 0, false, ERR_INVALID_PARAMETER},
        {"both sizes negative", Settings(1, 1, kAll, kAll, kAll), -4, -4, 0, 0, false, ERR_INVALID_PARAMETER},
        {"product beyond 32 bits", Settings(1, 1, kAll, kAll, kAll), 65536, 65536, 0, 0, false, ERR_INVALID_PARAMETER},
        {"frameA misaligned", Settings(1, 1, kAll, kAll, kAll), 8, 1, 4, 0, false, ERR_INVALID_PARAMETER},
        {"diff misaligned", Settings(1, 1, kAll, kAll, kAll), 8, 1, 0, 1, false, ERR_INVALID_PARAMETER},
        {"null frameB", Settings(1, 1, kAll, kAll, kAll), 8, 1, 0, 0, true, ERR_ACCESS_VIOLATION},
    };
    for (const Case& c : cases) {
        CompareStatistics st{};
        st.pixelsR = 5;
        st.bitsB = 0x0300;
        const CompareStatistics before = st;
        std::fill(f.diff.begin(), f.diff.end(), 0xEE);
        const uint8_t* b = c.nullB ? nullptr : f.B();
        EXPECT_EQ(CompareFrames(c.settings, c.width, c.height, f.A() + c.offsetA, b, f.Diff() + c.offsetDiff, st),
                  c.expected)
            << c.what;
        EXPECT_TRUE(SameStatistics(st, before)) << c.what;
        EXPECT_TRUE(std::all_of(f.diff.begin(), f.diff.end(), [](uint8_t x) { return x == 0xEE; })) << c.what;
    }
}

// The vector kernels against the byte-wise reference: pixel counts around the
// group sizes and past the 255-group fold, sparse and dense differences, and
// masks that cut some of them. Buffers are exact, so overruns show under ASan.
TEST(CompareBlocks, VariantsMatchReferenceBitExactly)
{
    std::mt19937 rng(11);
    const size_t counts[] = {
        0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 95, 255 * 16 + 3, 255 * 32, 256 * 32 + 7, 600 * 32 + 29};
    const uint8_t maskSets[][3] = {{0xFF, 0xFF, 0xFF}, {0xF0, 0x00, 0x81}, {0x00, 0x00, 0x01}};
    for (const auto& variant : kernels::kCompareBlockVariants) {
        if (!variant.available())
            continue;
        for (size_t n : counts) {
            for (int density : {0, 3, 100}) {
                for (int misalign : {0, 1}) {
                    std::vector<uint8_t> a(3 * n + misalign), b(3 * n + misalign);
                    for (auto& x : a)
                        x = static_cast<uint8_t>(rng());
                    for (size_t i = 0; i < b.size(); ++i)
                        b[i] = static_cast<int>(rng() % 100) < density ? static_cast<uint8_t>(rng()) : a[i];
                    for (const auto& masks : maskSets) {
                        for (bool subtract : {false, true}) {
                            std::vector<uint8_t> want(3 * n), got(3 * n + misalign);
                            const uint8_t* pa = a.data() + misalign;
                            const uint8_t* pb = b.data() + misalign;
                            const CompareBlockResult r =
                                subtract ? kernels::CompareSubtractBlockReference(pa, pb, want.data(), n)
                                         : kernels::CompareXorBlockReference(pa, pb, want.data(), n, masks);
                            const CompareBlockResult v =
                                subtract ? variant.subtractBlock(pa, pb, got.data() + misalign, n)
                                         : variant.xorBlock(pa, pb, got.data() + misalign, n, masks);
                            ASSERT_EQ(std::memcmp(&r, &v, sizeof r), 0)
                                << variant.name << " n " << n << " density " << density << " subtract " << subtract;
                            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin() + misalign))
                                << variant.name << " n " << n << " density " << density << " subtract " << subtract;
                        }
                    }
                }
            }
        }
    }
}

// Every byte differing for more than 255 groups: the 8-bit lane counters must
// be folded before they wrap.
TEST(CompareBlocks, CountsSurviveLaneCounterFolds)
{
    const size_t n = 1000 * 32 + 5;
    std::vector<uint8_t> a(3 * n, 0x00), b(3 * n, 0xFF), diff(3 * n);
    const uint8_t masks[3] = {0xFF, 0xFF, 0xFF};
    for (const auto& variant : kernels::kCompareBlockVariants) {
        if (!variant.available())
            continue;
        const CompareBlockResult r = variant.xorBlock(a.data(), b.data(), diff.data(), n, masks);
        EXPECT_EQ(r.counts[0], n) << variant.name;
        EXPECT_EQ(r.counts[1], n) << variant.name;
        EXPECT_EQ(r.counts[2], n) << variant.name;
        EXPECT_EQ(r.countSum, 3 * n) << variant.name;
        EXPECT_EQ(r.pixels, n) << variant.name;
        EXPECT_EQ(r.bits[0], 0xFF00u) << variant.name;
    }
}

}  // namespace

}  // namespace trv::dev
