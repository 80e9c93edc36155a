// The compare's pieces without a worker: reference CRCs against zlib, the
// wide sample compare against a per-sample reading of the rule, the halo.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/compare/CompareKernels.h"
#include "engine/compare/Crc32.h"
#include "engine/compare/ReferenceCrc.h"

namespace {

using trv::SampleDifferences;
using trv::SnapshotDescriptor;

uint32_t Zlib(const std::vector<uint8_t>& bytes)
{
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(ReferenceCrcTest, TwoValuesAreTheCrcOfTheirLittleEndianBytes)
{
    uint32_t s = trv::Crc32Init();
    s = trv::Crc32Update16(s, 0x1200);
    s = trv::Crc32Update16(s, 0x3400);
    EXPECT_EQ(trv::Crc32Final(s), Zlib({0x00, 0x12, 0x00, 0x34}));
    // The standard check value of CRC-32.
    const char* check = "123456789";
    EXPECT_EQ(trv::Crc32Final(trv::Crc32Update(trv::Crc32Init(), reinterpret_cast<const uint8_t*>(check), 9)),
              0xCBF43926u);
}

SnapshotDescriptor Picture(int32_t width, int32_t height, bool deep)
{
    SnapshotDescriptor s;
    s.width = width;
    s.height = height;
    s.deep = deep ? 1 : 0;
    s.pixels.resize(static_cast<std::size_t>(width * height * 3 * (deep ? 2 : 1)));
    for (std::size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = static_cast<uint8_t>(i * 37 + i / 7);
    return s;
}

// The masked 16-bit values of one component of the given pixels, as bytes.
std::vector<uint8_t> Values(const SnapshotDescriptor& s, int c, uint16_t mask, const std::vector<int>& pixels)
{
    std::vector<uint8_t> out;
    for (int p : pixels) {
        const std::size_t at = static_cast<std::size_t>(3 * p + c);
        const uint16_t v = s.deep ? static_cast<uint16_t>(s.pixels[2 * at] | s.pixels[2 * at + 1] << 8)
                                  : static_cast<uint16_t>(s.pixels[at] << 8);
        out.push_back(static_cast<uint8_t>(v & mask));
        out.push_back(static_cast<uint8_t>((v & mask) >> 8));
    }
    return out;
}

TEST(ReferenceCrcTest, OneStreamAndTwoCardStreamsMatchZlib)
{
    const std::array<uint16_t, 3> masks = {0xFFF0, 0xFF00, 0x0FFF};
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "8-bit");
        const SnapshotDescriptor s = Picture(8, 3, deep);
        std::vector<int> all(24);
        for (int i = 0; i < 24; ++i)
            all[static_cast<std::size_t>(i)] = i;
        const auto one = trv::CalcReferenceCRC(s, masks[0], masks[1], masks[2]);
        ASSERT_TRUE(one);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ((*one)[static_cast<std::size_t>(c)], Zlib(Values(s, c, masks[static_cast<std::size_t>(c)], all)));
        // Columns each card sees, line by line: single pixels, or pairs.
        const std::vector<int> pixelCards[2] = {{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22},
                                                {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}};
        const std::vector<int> pairCards[2] = {{0, 1, 4, 5, 8, 9, 12, 13, 16, 17, 20, 21},
                                               {2, 3, 6, 7, 10, 11, 14, 15, 18, 19, 22, 23}};
        for (const int kind : {trv::CRC_STREAMS_PIXELS, trv::CRC_STREAMS_PAIRS}) {
            const auto two = trv::CalcReferenceCRC2Streams(s, kind, masks[0], masks[1], masks[2]);
            ASSERT_TRUE(two);
            for (int c = 0; c < 3; ++c)
                for (int card = 0; card < 2; ++card)
                    EXPECT_EQ((*two)[static_cast<std::size_t>(2 * c + card)],
                              Zlib(Values(s, c, masks[static_cast<std::size_t>(c)],
                                          (kind == trv::CRC_STREAMS_PIXELS ? pixelCards : pairCards)[card])))
                        << "kind " << kind << " component " << c << " card " << card;
        }
    }
    // An 8-bit sample AB under mask FFF0 hashes the value AB00.
    SnapshotDescriptor ab;
    ab.width = ab.height = 1;
    ab.pixels = {0xAB, 0xAB, 0xAB};
    EXPECT_EQ((*trv::CalcReferenceCRC(ab, 0xFFF0, 0xFFF0, 0xFFF0))[0], Zlib({0x00, 0xAB}));
    ab.pixels.pop_back();
    EXPECT_FALSE(trv::CalcReferenceCRC(ab, 0xFFFF, 0xFFFF, 0xFFFF)) << "fewer pixels than the size claims";
    EXPECT_FALSE(trv::CalcReferenceCRC2Streams(Picture(4, 1, false), 3, 0xFFFF, 0xFFFF, 0xFFFF));
}

// The rule sample by sample, as the reference for the wide passes.
SampleDifferences Naive(std::size_t n, const std::vector<uint8_t>& frame, const std::vector<uint8_t>& reference,
                        bool deep, const std::array<uint16_t, 3>& masks, std::vector<uint8_t>& error)
{
    SampleDifferences out;
    const std::size_t width = deep ? 2 : 1;
    error.assign(frame.size(), 0);
    for (std::size_t i = 0; i < n * 3; ++i) {
        const std::size_t c = i % 3;
        uint16_t f = frame[i * width], r = reference[i * width];
        if (deep) {
            f = static_cast<uint16_t>(f | frame[i * 2 + 1] << 8);
            r = static_cast<uint16_t>(r | reference[i * 2 + 1] << 8);
        }
        const uint16_t d = static_cast<uint16_t>((f ^ r) & (deep ? masks[c] : masks[c] >> 8));
        out.bits[c] |= d;
        if (d) {
            out.samples[c]++;
            std::memset(&error[i * width], 0xFF, width);
        }
    }
    return out;
}

TEST(CompareKernelsTest, SingleSampleDifferencesUnderMasks)
{
    struct Case {
        const char* name;
        bool deep;
        std::size_t pixels;  // not always a whole number of passes
        std::size_t sample;  // the sample that differs
        uint16_t flip;       // bits flipped in it
        std::array<uint16_t, 3> masks;
        uint64_t counted;  // samples found differing
    };
    const Case cases[] = {
        {"8-bit red", false, 16, 0, 0x01, {0xFFFF, 0xFFFF, 0xFFFF}, 1},
        {"8-bit blue in the second pass", false, 16, 3 * 9 + 2, 0x80, {0xFFFF, 0xFFFF, 0xFFFF}, 1},
        {"8-bit green masked off", false, 16, 3 * 5 + 1, 0x0F, {0xFFFF, 0xF0FF, 0xFFFF}, 0},
        {"8-bit green under the mask", false, 16, 3 * 5 + 1, 0x10, {0xFFFF, 0xF0FF, 0xFFFF}, 1},
        {"8-bit in the tail", false, 13, 3 * 12 + 2, 0x40, {0xFFFF, 0xFFFF, 0xFFFF}, 1},
        {"8-bit mask low byte ignored", false, 8, 4, 0x01, {0xFFFF, 0xFF00, 0xFFFF}, 1},
        {"16-bit green low bit", true, 16, 3 * 6 + 1, 0x0001, {0xFFFF, 0xFFFF, 0xFFFF}, 1},
        {"16-bit red high byte masked off", true, 16, 3 * 3, 0x8000, {0x7FFF, 0xFFFF, 0xFFFF}, 0},
        {"16-bit blue in the tail", true, 11, 3 * 10 + 2, 0x0100, {0xFFFF, 0xFFFF, 0xFF00}, 1},
        {"no difference", true, 8, 0, 0, {0xFFFF, 0xFFFF, 0xFFFF}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t width = c.deep ? 2 : 1;
        const std::size_t bytes = c.pixels * 3 * width;
        std::vector<uint8_t> reference(bytes), frame(bytes), accumulation(bytes + 8, 0), error(bytes + 8, 0x55);
        for (std::size_t i = 0; i < bytes; ++i)
            reference[i] = frame[i] = static_cast<uint8_t>(i * 13 + 5);
        frame[c.sample * width] ^= static_cast<uint8_t>(c.flip);
        if (c.deep)
            frame[c.sample * 2 + 1] ^= static_cast<uint8_t>(c.flip >> 8);
        std::vector<uint8_t> expectedError;
        const SampleDifferences expected = Naive(c.pixels, frame, reference, c.deep, c.masks, expectedError);
        const SampleDifferences got = c.deep ? trv::CompareSamples16(c.pixels, frame.data(), accumulation.data(),
                                                                     reference.data(), error.data(), c.masks)
                                             : trv::CompareSamples8(c.pixels, frame.data(), accumulation.data(),
                                                                    reference.data(), error.data(), c.masks);
        EXPECT_EQ(got.samples, expected.samples);
        EXPECT_EQ(got.bits, expected.bits);
        EXPECT_EQ(got.samples[0] + got.samples[1] + got.samples[2], c.counted);
        EXPECT_TRUE(std::equal(expectedError.begin(), expectedError.end(), error.begin()));
        EXPECT_TRUE(std::equal(expectedError.begin(), expectedError.end(), accumulation.begin()));
        for (std::size_t i = bytes; i < bytes + 8; ++i) {
            EXPECT_EQ(error[i], 0x55) << "written past the pixels";
            EXPECT_EQ(accumulation[i], 0) << "written past the pixels";
        }
        // The accumulation keeps what an identical frame does not clear.
        trv::CompareSamples8(0, frame.data(), accumulation.data(), reference.data(), error.data(), c.masks);
        EXPECT_TRUE(std::equal(expectedError.begin(), expectedError.end(), accumulation.begin()));
    }
}

TEST(CompareKernelsTest, CountsStayExactOverManyPasses)
{
    // More passes than one lane of 8-bit counts holds, every sample differing.
    const std::size_t pixels = 8 * 600 + 3;
    std::vector<uint8_t> reference(pixels * 3, 0), frame(pixels * 3, 0xFF), accumulation(pixels * 3), error(pixels * 3);
    const SampleDifferences d = trv::CompareSamples8(pixels, frame.data(), accumulation.data(), reference.data(),
                                                     error.data(), {0xFFFF, 0xFFFF, 0xFFFF});
    EXPECT_EQ(d.samples, (std::array<uint64_t, 3>{pixels, pixels, pixels}));
    EXPECT_EQ(d.bits, (std::array<uint16_t, 3>{0xFF, 0xFF, 0xFF}));
}

TEST(CompareKernelsTest, HaloMarksTwelvePlacesAroundADifferingSample)
{
    const int32_t w = 11, h = 11;
    std::vector<uint8_t> image(static_cast<std::size_t>(w * h * 3), 0);
    auto at = [&](int x, int y, int c) -> uint8_t& { return image[static_cast<std::size_t>((y * w + x) * 3 + c)]; };
    at(5, 5, 1) = 0xFF;
    at(1, 0, 2) = 0xFF;  // near the corner: marks only inside the image
    trv::ApplyHalo(image.data(), w, h);
    EXPECT_EQ(at(5, 5, 1), 0xFF);
    int marks = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                if (at(x, y, c) == 0x7F)
                    ++marks;
    EXPECT_EQ(marks, 12 + 3 + 3);  // the corner sample: right and below only
    for (const int k : {2, 3, 4}) {
        EXPECT_EQ(at(5 - k, 5, 1), 0x7F);
        EXPECT_EQ(at(5 + k, 5, 1), 0x7F);
        EXPECT_EQ(at(5, 5 - k, 1), 0x7F);
        EXPECT_EQ(at(5, 5 + k, 1), 0x7F);
        EXPECT_EQ(at(1, k, 2), 0x7F);
        EXPECT_EQ(at(1 + k, 0, 2), 0x7F);
    }
    EXPECT_EQ(at(5, 5, 0), 0) << "other components stay";
    EXPECT_EQ(at(6, 5, 1), 0) << "the next pixel is not marked";
}

TEST(CompareKernelsTest, SamplesTo8TakesHighBytesInPlace)
{
    std::vector<uint8_t> samples = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x00, 0xFF, 0x01, 0x80, 0xFF, 0x00};
    trv::SamplesTo8(2, samples.data(), samples.data());
    EXPECT_EQ(std::vector<uint8_t>(samples.begin(), samples.begin() + 6),
              (std::vector<uint8_t>{0x12, 0x56, 0x9A, 0xFF, 0x80, 0x00}));
    EXPECT_EQ(samples[6], 0x00) << "nothing past n pixels";
}

}  // namespace
