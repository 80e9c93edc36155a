/*
 * Checks each pixel kernel variant the processor can run against formulas written out here and
 * against the variant at index 0, which one test asserts is named "reference". YCbCr to BGRx is
 * run over every input triple and a set of worked values; RGB reordering, 48-to-24-bit narrowing
 * and packed 30-bit unpacking get their own byte checks. A table puts these kernels and the
 * scaler's row weighing and column reduction behind one signature, so one test runs each with
 * every pixel count up to 40 and some frame shapes, in exact-size heap buffers and in guarded
 * ones, and compares every variant's bytes with the reference's.
 */
#include "engine/display/PixelKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace trv {
namespace {

// Only variants whose available() is true, so no test runs instructions this processor lacks; the
// reference passes this filter too and is compared with itself.
std::vector<const PixelKernelVariant*> Variants()
{
    std::vector<const PixelKernelVariant*> out;
    for (const PixelKernelVariant* v : AllPixelKernels())
        if (v->available())
            out.push_back(v);
    return out;
}

// floor(v * k / 2048) by plain floor division.
int FloorP(int v, int k)
{
    // C++ division truncates toward zero, so a negative product is rounded away from zero instead:
    // v = 1, k = -1744 gives x = -1744 and -((1744 + 2047) / 2048) = -1, which is floor(-0.85),
    // where plain division would give 0.
    const int x = v * k;
    return x >= 0 ? x / 2048 : -((-x + 2047) / 2048);
}

uint8_t Clamp(int v)
{
    // Channels arrive with two extra low bits: dividing by 4 drops them, negatives become 0 and
    // anything from 1020 up becomes 255.
    return v < 0 ? 0 : static_cast<uint8_t>(std::min(v / 4, 255));
}

// The preview's conversion written out channel by channel, with the numbers
// as the colour factors give them.
void ExpectedBgrx(int cr, int y, int cb, uint8_t out[4])
{
    // Worked case Y 235, Cb = Cr = 128: r = 918 + 1094 - 993 = 1019, g = 1094 - 109 - 273 + 308 =
    // 1020 and b = 1083 + 1094 - 1158 = 1019, clamped to 254, 255 and 254, the first row of the
    // worked-values table.
    const int r = FloorP(cr, 14688) + FloorP(y, 9536) - 993;
    const int g = FloorP(y, 9536) + FloorP(cb, -1744) + FloorP(cr, -4368) + 308;
    const int b = FloorP(cb, 17328) + FloorP(y, 9536) - 1158;
    out[0] = Clamp(b);
    out[1] = Clamp(g);
    out[2] = Clamp(r);
    out[3] = 0;
}

// A fixed seed gives the same bytes on every run, so the reference and each variant see one input;
// each byte is the low eight bits of a draw.
std::vector<uint8_t> Random(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    std::mt19937 rng(seed);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

TEST(PixelKernels, BestVariantIsTheWidestThisProcessorRuns)
{
    EXPECT_STREQ(BestPixelKernels().name, CpuRunsAvx2() ? "avx2" : "sse2");
    EXPECT_STREQ(AllPixelKernels()[0]->name, "reference");
}

// Every (Cr, Y, Cb) triple through every variant, one Cr value per block.
TEST(PixelKernels, YCbCrToBgrxMatchesTheFormulaForAllTriples)
{
    // Block index i holds Y = i >> 8 and Cb = i & 255, so 256 blocks, one per Cr, cover all
    // 16,777,216 triples with buffers of only 65,536 pixels.
    constexpr size_t kBlock = 256 * 256;
    std::vector<uint8_t> src(kBlock * 3), expected(kBlock * 4), got(kBlock * 4);
    const auto variants = Variants();
    for (int cr = 0; cr < 256; ++cr) {
        for (size_t i = 0; i < kBlock; ++i) {
            const int y = static_cast<int>(i >> 8), cb = static_cast<int>(i & 255);
            // Source bytes per pixel are in the order Cr, Y, Cb.
            src[3 * i] = static_cast<uint8_t>(cr);
            src[3 * i + 1] = static_cast<uint8_t>(y);
            src[3 * i + 2] = static_cast<uint8_t>(cb);
            ExpectedBgrx(cr, y, cb, &expected[4 * i]);
        }
        for (const PixelKernelVariant* v : variants) {
            v->yCbCrToBgrx(kBt709PreviewMatrix, src.data(), got.data(), kBlock);
            if (got != expected) {
                // The first differing byte divided by 4 is the pixel, whose index splits back into
                // Y (high byte) and Cb (low byte) for the message; FAIL ends the test at the first
                // bad block.
                const size_t at =
                    static_cast<size_t>(std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin()) /
                    4;
                FAIL() << v->name << ": Cr " << cr << " Y " << (at >> 8) << " Cb " << (at & 255);
            }
        }
    }
}

TEST(PixelKernels, YCbCrWorkedValuesAndSaturation)
{
    struct Case {
        uint8_t y, cb, cr, r, g, b;
    };
    // Fields are Y, Cb, Cr and then the expected R, G, B; Y 16 gives black and Y 255 saturates
    // every channel at 255.
    const Case cases[] = {
        {235, 128, 128, 254, 255, 254}, {16, 128, 128, 0, 0, 0},  {126, 128, 128, 127, 128, 127},
        {63, 102, 240, 255, 0, 0},      {173, 42, 26, 0, 255, 0}, {32, 240, 118, 0, 0, 255},
        {255, 128, 128, 255, 255, 255},
    };
    // Eleven pixels: a vector group and a tail.
    for (const PixelKernelVariant* v : Variants())
        for (const Case& c : cases) {
            // Outputs start as 0xEE so a pixel or fourth byte the kernel leaves unwritten fails
            // the checks.
            std::vector<uint8_t> src, dst(11 * 4, 0xEE);
            for (int i = 0; i < 11; ++i)
                src.insert(src.end(), {c.cr, c.y, c.cb});
            v->yCbCrToBgrx(kBt709PreviewMatrix, src.data(), dst.data(), 11);
            for (int i = 0; i < 11; ++i) {
                SCOPED_TRACE(std::string(v->name) + " Y " + std::to_string(c.y) + " pixel " + std::to_string(i));
                EXPECT_EQ(dst[4 * i + 2], c.r);
                EXPECT_EQ(dst[4 * i + 1], c.g);
                EXPECT_EQ(dst[4 * i + 0], c.b);
                EXPECT_EQ(dst[4 * i + 3], 0);
            }
        }
}

TEST(PixelKernels, RgbToBgrxReordersAndZeroesTheFourthByte)
{
    constexpr size_t n = 1000;
    const auto src = Random(n * 3, 1);
    for (const PixelKernelVariant* v : Variants()) {
        std::vector<uint8_t> dst(n * 4, 0xEE);
        v->rgbToBgrx(src.data(), dst.data(), n);
        for (size_t i = 0; i < n; ++i) {
            // Byte 0 takes source component 2 and byte 2 takes component 0; ASSERT stops at the
            // first wrong pixel so one fault does not flood the log.
            ASSERT_EQ(dst[4 * i + 0], src[3 * i + 2]) << v->name << " pixel " << i;
            ASSERT_EQ(dst[4 * i + 1], src[3 * i + 1]) << v->name << " pixel " << i;
            ASSERT_EQ(dst[4 * i + 2], src[3 * i + 0]) << v->name << " pixel " << i;
            ASSERT_EQ(dst[4 * i + 3], 0) << v->name << " pixel " << i;
        }
    }
}

TEST(PixelKernels, Narrow48To24KeepsTheHighBytes)
{
    constexpr size_t n = 1000;
    auto src = Random(n * 6, 2);
    src[0] = 0xAB;  // component 0x12AB
    src[1] = 0x12;
    for (const PixelKernelVariant* v : Variants()) {
        std::vector<uint8_t> dst(n * 3, 0xEE);
        v->narrow48To24(src.data(), dst.data(), n);
        // Each output byte must be the second, high byte of its little-endian 16-bit component,
        // here 0x12 of 0x12AB.
        EXPECT_EQ(dst[0], 0x12) << v->name;
        for (size_t i = 0; i < n * 3; ++i)
            ASSERT_EQ(dst[i], src[2 * i + 1]) << v->name << " component " << i;
    }
}

// Pixel i carries low-bit pattern i % 64 (bits 30-31 set on odd pixels) and
// high bytes that differ per component.
TEST(PixelKernels, UnpackPacked30ForAllLowBitPatterns)
{
    // 197 pixels: three full runs of the 64 low-bit patterns plus 5, so the count is not a
    // multiple of a vector group.
    constexpr size_t n = 64 * 3 + 5;
    std::vector<uint8_t> src(n * 4);
    for (size_t i = 0; i < n; ++i) {
        src[4 * i] = static_cast<uint8_t>(i * 7);
        src[4 * i + 1] = static_cast<uint8_t>(255 - i);
        src[4 * i + 2] = static_cast<uint8_t>(i * 13 + 1);
        // Byte 3 is bits 24-31 of the word: bits 24-29 take i % 64, and bits 30-31, set on odd
        // pixels, must not reach any component.
        src[4 * i + 3] = static_cast<uint8_t>((i % 64) | (i % 2 ? 0xC0 : 0));
    }
    for (const PixelKernelVariant* v : Variants()) {
        std::vector<uint8_t> d48(n * 6, 0xEE), d24(n * 3, 0xEE);
        v->unpackPacked30(src.data(), d48.data(), d24.data(), n);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t word =
                src[4 * i] | src[4 * i + 1] << 8 | src[4 * i + 2] << 16 | static_cast<uint32_t>(src[4 * i + 3]) << 24;
            for (int k = 0; k < 3; ++k) {
                // Component k is byte k as the high eight bits and bits 24 + 2k and 25 + 2k as the
                // low two; the 16-bit output holds it in the top ten bits and the 8-bit output is
                // its top eight, which is byte k again.
                const uint32_t ten = ((word >> (8 * k)) & 0xFF) << 2 | ((word >> (24 + 2 * k)) & 3);
                const uint16_t got16 = static_cast<uint16_t>(d48[6 * i + 2 * k] | d48[6 * i + 2 * k + 1] << 8);
                ASSERT_EQ(got16, ten << 6) << v->name << " pixel " << i << " component " << k;
                ASSERT_EQ(d24[3 * i + k], ten >> 2) << v->name << " pixel " << i << " component " << k;
            }
        }
    }
}

TEST(PixelKernels, UnpackPacked30WorkedExample)
{
    // Bytes 0x80, 0x40, 0x20; bits 24-29 0b110110 give low bits 2, 1, 3.
    const uint8_t word[4] = {0x80, 0x40, 0x20, 0x36};
    for (const PixelKernelVariant* v : Variants()) {
        std::vector<uint8_t> src;
        for (int i = 0; i < 9; ++i)
            src.insert(src.end(), word, word + 4);
        std::vector<uint8_t> d48(9 * 6), d24(9 * 3);
        v->unpackPacked30(src.data(), d48.data(), d24.data(), 9);
        for (int i = 0; i < 9; ++i) {
            // Component 0 is 0x80 << 2 | 2 = 0x202, and shifted left by 6 gives 0x8080; component
            // 2 is 0x20 << 2 | 3 = 0x83, giving 0x20C0, stored low byte first as 0xC0, 0x20.
            EXPECT_EQ(std::vector<uint8_t>(d48.begin() + 6 * i, d48.begin() + 6 * i + 6),
                      (std::vector<uint8_t>{0x80, 0x80, 0x40, 0x40, 0xC0, 0x20}))
                << v->name;
            EXPECT_EQ(std::vector<uint8_t>(d24.begin() + 3 * i, d24.begin() + 3 * i + 3),
                      (std::vector<uint8_t>{0x80, 0x40, 0x20}))
                << v->name;
        }
    }
}

// A row of `span`-tap column sums from random bytes: each output's taps start
// up to two pixels before its own `span` pixels, so neighbours overlap, and
// the weights reach both ends of 16 bits.
template <size_t Span>
void ReduceColumnsOfRandom(const PixelKernelVariant& k, const uint8_t* src, uint8_t* dst, size_t n)
{
    std::vector<uint32_t> first(n), weights(n * Span);
    for (size_t x = 0; x < n; ++x) {
        // Output x starts x % 3 pixels (0 to 2) before Span * x; the min keeps pixel 0 from going
        // negative, and for Span 4 output 5 starts at 18.
        first[x] = static_cast<uint32_t>(Span * x - std::min<size_t>(x, x % 3));
        for (size_t t = 0; t < Span; ++t)
            weights[Span * x + t] = x % 5 == t ? 65535 : static_cast<uint32_t>((x * 7919 + t * 104729) % 65536);
    }
    std::vector<uint16_t> sums(3 * Span * n);
    // With no pixels data() may be null, so the copy is skipped.
    if (n > 0)
        std::memcpy(sums.data(), src, sums.size() * 2);
    k.reduceColumns(sums.data(), first.data(), weights.data(), Span, dst, n);
}

// The kernels behind one signature, with their bytes per pixel (per sample for
// the weighing, whose 16-bit sums wrap alike in every variant).
struct KernelUnderTest {
    const char* name;
    // Bytes per pixel of the source and of the first and second outputs; 0 marks a kernel with one
    // output.
    size_t srcBytes, dstBytes, dst2Bytes;
    void (*run)(const PixelKernelVariant& k, const uint8_t* src, uint8_t* dst, uint8_t* dst2, size_t n);
};

const KernelUnderTest kKernels[] = {
    {"RgbToBgrx", 3, 4, 0,
     [](const PixelKernelVariant& k, const uint8_t* s, uint8_t* d, uint8_t*, size_t n) { k.rgbToBgrx(s, d, n); }},
    {"YCbCrToBgrx", 3, 4, 0,
     [](const PixelKernelVariant& k, const uint8_t* s, uint8_t* d, uint8_t*, size_t n) {
         k.yCbCrToBgrx(kBt709PreviewMatrix, s, d, n);
     }},
    {"Narrow48To24", 6, 3, 0,
     [](const PixelKernelVariant& k, const uint8_t* s, uint8_t* d, uint8_t*, size_t n) { k.narrow48To24(s, d, n); }},
    {"UnpackPacked30", 4, 6, 3,
     [](const PixelKernelVariant& k, const uint8_t* s, uint8_t* d, uint8_t* d2, size_t n) {
         k.unpackPacked30(s, d, d2, n);
     }},
    {"WeighRow", 1, 2, 0,
     [](const PixelKernelVariant& k, const uint8_t* s, uint8_t* d, uint8_t*, size_t n) {
         auto* sums = reinterpret_cast<uint16_t*>(d);
         // Two calls on one sums buffer, the second with the last argument true, so both settings
         // of that argument reach the compared bytes.
         k.weighRow(s, 173, sums, n, false);
         k.weighRow(s, 211, sums, n, true);
     }},
    {"ReduceColumns4", 24, 3, 0,
     [](const PixelKernelVariant& k, const uint8_t* s, uint8_t* d, uint8_t*, size_t n) {
         ReduceColumnsOfRandom<4>(k, s, d, n);
     }},
    {"ReduceColumns3", 18, 3, 0,
     [](const PixelKernelVariant& k, const uint8_t* s, uint8_t* d, uint8_t*, size_t n) {
         ReduceColumnsOfRandom<3>(k, s, d, n);
     }},
};

// Heap blocks of exactly the frame's bytes, so the sanitizer reports any
// access past the end, and a second run into buffers with guard bytes behind,
// so a stray write shows also without it.
std::vector<uint8_t> RunExactAndGuarded(const KernelUnderTest& t, const PixelKernelVariant& k,
                                        const std::vector<uint8_t>& input, size_t n)
{
    constexpr size_t kGuard = 32;
    const size_t a = t.dstBytes * n, b = t.dst2Bytes * n;
    auto src = std::make_unique<uint8_t[]>(t.srcBytes * n);
    std::copy_n(input.begin(), t.srcBytes * n, src.get());
    // make_unique of an array value-initializes, so the exact buffers start as zeros and, where a
    // kernel has no second output or n is 0, hold no bytes.
    auto exactA = std::make_unique<uint8_t[]>(a), exactB = std::make_unique<uint8_t[]>(b);
    t.run(k, src.get(), exactA.get(), exactB.get(), n);

    // Guarded outputs start as 0xA5 and 0x5A, unlike the zeroed exact buffers, so matching bytes
    // afterwards mean the kernel wrote every byte rather than leaving the fill behind.
    std::vector<uint8_t> guardedA(a + kGuard, 0xA5), guardedB(b + kGuard, 0x5A);
    t.run(k, src.get(), guardedA.data(), guardedB.data(), n);
    EXPECT_TRUE(std::all_of(guardedA.begin() + a, guardedA.end(), [](uint8_t x) { return x == 0xA5; }));
    EXPECT_TRUE(std::all_of(guardedB.begin() + b, guardedB.end(), [](uint8_t x) { return x == 0x5A; }));
    EXPECT_TRUE(std::equal(exactA.get(), exactA.get() + a, guardedA.begin()));
    EXPECT_TRUE(std::equal(exactB.get(), exactB.get() + b, guardedB.begin()));
    // The first output followed by the second, so one comparison per variant covers both.
    guardedA.resize(a);
    guardedA.insert(guardedA.end(), guardedB.begin(), guardedB.begin() + b);
    return guardedA;
}

// Every pixel count up to 40 (each remainder of the 4-, 8- and 16-pixel
// groups) and a few odd frame shapes give the reference's bytes.
TEST(PixelKernels, TailsOfAnyLengthMatchTheReferenceAndStayInside)
{
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 40; ++n)
        counts.push_back(n);
    // Widths 13, 17 and 641 by 1, 3 and 7 rows give counts that are not multiples of 4, 8 or 16,
    // up to 4487 pixels.
    for (size_t w : {13, 17, 641})
        for (size_t h : {1, 3, 7})
            counts.push_back(w * h);
    const PixelKernelVariant& ref = *AllPixelKernels()[0];
    for (const KernelUnderTest& t : kKernels)
        for (size_t n : counts) {
            // Seeding with n gives each count its own input, shared by the reference and every
            // variant.
            const auto input = Random(n * t.srcBytes, static_cast<uint32_t>(n));
            const auto expected = RunExactAndGuarded(t, ref, input, n);
            for (const PixelKernelVariant* v : Variants()) {
                SCOPED_TRACE(std::string(t.name) + " " + v->name + " pixels " + std::to_string(n));
                EXPECT_EQ(RunExactAndGuarded(t, *v, input, n), expected);
            }
        }
}

}  // namespace
}  // namespace trv
