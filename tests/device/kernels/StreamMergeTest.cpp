#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "device/kernels/StreamMerge.h"
#include "device/kernels/StreamMergeKernels.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

// A stream of `pixels` pixels whose bytes name the stream, pixel and byte, so a
// misplaced byte shows where it came from.
std::vector<uint8_t> TaggedStream(int stream, int pixels, int bytesPerPixel)
{
    std::vector<uint8_t> v;
    for (int p = 0; p < pixels; ++p)
        for (int b = 0; b < bytesPerPixel; ++b)
            v.push_back(static_cast<uint8_t>(stream << 6 | (p & 7) << 3 | b));
    return v;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> Pixel(const std::vector<uint8_t>& stream, int p, int bytesPerPixel)
{
    return {stream.begin() + p * bytesPerPixel, stream.begin() + (p + 1) * bytesPerPixel};
}

TEST(MergeTwoStreams, InterleavesPixelsOrPairs)
{
    const auto a = TaggedStream(0, 4, 3);
    const auto b = TaggedStream(1, 4, 3);
    auto P = [](const std::vector<uint8_t>& s, int p) { return Pixel(s, p, 3); };
    std::vector<uint8_t> dest(24);

    ASSERT_EQ(MergeTwoStreams(MERGE_MODE_PAIRS, 3, a.data(), b.data(), dest.data(), 2, 2), ERR_NONE);
    EXPECT_EQ(dest, Concat({P(a, 0), P(a, 1), P(b, 0), P(b, 1), P(a, 2), P(a, 3), P(b, 2), P(b, 3)}));

    ASSERT_EQ(MergeTwoStreams(MERGE_MODE_SINGLE, 3, a.data(), b.data(), dest.data(), 4, 1), ERR_NONE);
    EXPECT_EQ(dest, Concat({P(a, 0), P(b, 0), P(a, 1), P(b, 1), P(a, 2), P(b, 2), P(a, 3), P(b, 3)}));
}

TEST(MergeFourStreams, KeepsEveryPixelOfEveryStream)
{
    for (int bpp : {3, 6}) {
        const int width = 5, lines = 2, pixels = width * lines;
        std::vector<std::vector<uint8_t>> s;
        for (int i = 0; i < 4; ++i)
            s.push_back(TaggedStream(i, pixels, bpp));
        std::vector<uint8_t> dest(4 * pixels * bpp);
        ASSERT_EQ(MergeFourStreams(MERGE_MODE_SINGLE, bpp, s[0].data(), s[1].data(), s[2].data(), s[3].data(),
                                   dest.data(), width, lines),
                  ERR_NONE);
        std::vector<uint8_t> expected;
        for (int p = 0; p < pixels; ++p)
            for (int i = 0; i < 4; ++i) {
                auto px = Pixel(s[i], p, bpp);
                expected.insert(expected.end(), px.begin(), px.end());
            }
        EXPECT_EQ(dest, expected) << "bpp " << bpp;
    }
}

TEST(StreamMerges, RefuseBadArgumentsWithoutWriting)
{
    std::vector<uint8_t> src(16 * 8, 1);
    const uint8_t* s = src.data();
    struct Case {
        const char* what;
        int streams;
        uint32_t mode;
        int bpp;
        int width;
        int lines;
        bool nullStream;
        int expected;
    };
    const Case cases[] = {
        {"two: 6 pixels in all", 2, MERGE_MODE_SINGLE, 3, 3, 1, false, ERR_INVALID_PARAMETER},
        {"two: mode 1", 2, 1, 3, 4, 1, false, ERR_INVALID_PARAMETER},
        {"two: 5 bytes per pixel", 2, MERGE_MODE_PAIRS, 5, 4, 1, false, ERR_INVALID_PARAMETER},
        {"two: 2 bytes per pixel", 2, MERGE_MODE_SINGLE, 2, 4, 1, false, ERR_INVALID_PARAMETER},
        {"two: negative width", 2, MERGE_MODE_SINGLE, 3, -4, 1, false, ERR_INVALID_PARAMETER},
        {"two: both negative", 2, MERGE_MODE_SINGLE, 3, -4, -1, false, ERR_INVALID_PARAMETER},
        {"two: null stream", 2, MERGE_MODE_SINGLE, 3, 4, 1, true, ERR_ACCESS_VIOLATION},
        {"four: odd pixel count", 4, MERGE_MODE_SINGLE, 4, 3, 1, false, ERR_INVALID_PARAMETER},
        {"four: mode 1", 4, 1, 4, 4, 1, false, ERR_INVALID_PARAMETER},
        {"four: 7 bytes per pixel", 4, MERGE_MODE_SINGLE, 7, 4, 1, false, ERR_INVALID_PARAMETER},
        {"four: negative lines", 4, MERGE_MODE_PAIRS, 8, 2, -2, false, ERR_INVALID_PARAMETER},
        {"four: null stream", 4, MERGE_MODE_PAIRS, 8, 2, 1, true, ERR_ACCESS_VIOLATION},
        {"two: no pixels", 2, MERGE_MODE_PAIRS, 3, 0, 5, false, ERR_NONE},
        {"four: no pixels", 4, MERGE_MODE_SINGLE, 3, 7, 0, false, ERR_NONE},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dest(16 * 8 * 4, 0x5A);
        const uint8_t* last = c.nullStream ? nullptr : s;
        const int rc = c.streams == 2 ? MergeTwoStreams(c.mode, c.bpp, s, last, dest.data(), c.width, c.lines)
                                      : MergeFourStreams(c.mode, c.bpp, s, s, s, last, dest.data(), c.width, c.lines);
        EXPECT_EQ(rc, c.expected) << c.what;
        EXPECT_TRUE(std::all_of(dest.begin(), dest.end(), [](uint8_t b) { return b == 0x5A; })) << c.what;
    }
}

// Every variant, unit size and stream count against the byte-wise reference,
// with unit counts around the vector group sizes and misaligned buffers. The
// buffers are exactly as large as the data, so a read or write past either end
// shows under the address sanitizer.
TEST(StreamMerges, VariantsMatchReferenceBitExactly)
{
    std::mt19937 rng(7);
    const size_t unitCounts[] = {0, 1, 2, 3, 5, 7, 8, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 96, 127, 200, 1001};
    for (const auto& variant : kernels::kStreamMergeVariants) {
        if (!variant.available())
            continue;
        for (int streams : {2, 4}) {
            for (int unit : {3, 4, 6, 8, 12, 16}) {
                for (size_t units : unitCounts) {
                    for (int misalign : {0, 1, 5}) {
                        const size_t bytes = units * unit;
                        std::vector<std::vector<uint8_t>> src(streams);
                        const uint8_t* ptrs[4] = {};
                        for (int s = 0; s < streams; ++s) {
                            src[s].resize(bytes + misalign);
                            for (auto& b : src[s])
                                b = static_cast<uint8_t>(rng());
                            ptrs[s] = src[s].data() + misalign;
                        }
                        std::vector<uint8_t> expected(bytes * streams);
                        kernels::MergeStreamsReference(ptrs, streams, unit, expected.data(), units);
                        std::vector<uint8_t> dest(bytes * streams + misalign);
                        variant.merge(ptrs, streams, unit, dest.data() + misalign, units);
                        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), dest.begin() + misalign))
                            << variant.name << " streams " << streams << " unit " << unit << " units " << units
                            << " misalign " << misalign;
                    }
                }
            }
        }
    }
}

// The public entry points pick the unit from mode and pixel size.
TEST(StreamMerges, EntryPointsMatchReferenceForEveryModeAndPixelSize)
{
    for (uint32_t mode : {MERGE_MODE_SINGLE, MERGE_MODE_PAIRS}) {
        for (int bpp : {3, 4, 6, 8}) {
            const int width = 1922, lines = 3, pixels = width * lines;
            std::vector<std::vector<uint8_t>> s;
            for (int i = 0; i < 4; ++i)
                s.push_back(TaggedStream(i, pixels, bpp));
            const uint8_t* ptrs[4] = {s[0].data(), s[1].data(), s[2].data(), s[3].data()};
            const int unit = mode == MERGE_MODE_PAIRS ? 2 * bpp : bpp;
            const size_t units = mode == MERGE_MODE_PAIRS ? pixels / 2 : pixels;

            std::vector<uint8_t> expected(2 * pixels * bpp), dest(2 * pixels * bpp);
            kernels::MergeStreamsReference(ptrs, 2, unit, expected.data(), units);
            ASSERT_EQ(MergeTwoStreams(mode, bpp, ptrs[0], ptrs[1], dest.data(), width, lines), ERR_NONE);
            EXPECT_EQ(dest, expected) << "two streams, mode " << mode << " bpp " << bpp;

            expected.assign(4 * pixels * bpp, 0);
            dest.assign(4 * pixels * bpp, 0);
            kernels::MergeStreamsReference(ptrs, 4, unit, expected.data(), units);
            ASSERT_EQ(MergeFourStreams(mode, bpp, ptrs[0], ptrs[1], ptrs[2], ptrs[3], dest.data(), width, lines),
                      ERR_NONE);
            EXPECT_EQ(dest, expected) << "four streams, mode " << mode << " bpp " << bpp;
        }
    }
}

}  // namespace

}  // namespace trv::dev
