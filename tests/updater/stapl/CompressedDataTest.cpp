// The '@' form of array data: vectors whose bytes are known, decoded by the
// player and by the tests' own decoder, and data past the 8 KiB window.
#include <gtest/gtest.h>

#include <random>

#include "tests/updater/stapl/TapModelPlatform.h"

namespace trv::stapl::test {
namespace {

// The bytes the chain receives when a program declares the data and scans it whole.
std::vector<uint8_t> PlayerExpands(const std::string& chars, size_t bytes)
{
    const std::string n = std::to_string(bytes * 8);
    TapModelPlatform p("BOOLEAN D[" + n + "] = @" + chars + ";\nDRSCAN " + n + ", D;\n");
    const JamResult r = p.run();
    EXPECT_EQ(r.status, JAMC_SUCCESS) << "line " << r.errorLine;
    EXPECT_EQ(p.outstandingBlocks(), 0u);
    std::vector<uint8_t> out(bytes, 0);
    if (p.drScans.size() == 1 && p.drScans[0].size() == bytes * 8)
        for (size_t i = 0; i < bytes * 8; ++i)
            out[i / 8] = static_cast<uint8_t>(out[i / 8] | (p.drScans[0][i] == '1') << (i % 8));
    return out;
}

// Index of the first byte that differs, or the shorter size; equal gives npos.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a == b)
        return std::string::npos;
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

TEST(CompressedData, AHandMadeVectorExpandsToItsKnownBytes)
{
    // 7 (32 bits) | 0 41 42 43 | 1, distance 3 in 2 bits, count 3 | 0 44
    // as 6-bit groups, first bit lowest: 111000 000000 000000 000000 000000
    // 000100 000100 100001 011000 010111 110000 000001 000100(+1 pad bit).
    const std::string chars = "7000088X6w3W8";
    const std::vector<uint8_t> bytes = {0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x44};
    EXPECT_EQ(AcaDecode(chars), bytes);
    EXPECT_EQ(PlayerExpands(chars, bytes.size()), bytes);
    EXPECT_EQ(AcaDecode(AcaEncode(bytes)), bytes);
}

TEST(CompressedData, DistanceFieldStopsGrowingAtTheWindow)
{
    EXPECT_EQ(AcaDistanceBits(0), 1);
    EXPECT_EQ(AcaDistanceBits(1), 1);
    EXPECT_EQ(AcaDistanceBits(3), 2);
    EXPECT_EQ(AcaDistanceBits(4096), 13);
    EXPECT_EQ(AcaDistanceBits(8191), 13);
    EXPECT_EQ(AcaDistanceBits(8192), 13);
    EXPECT_EQ(AcaDistanceBits(5'000'000), 13);

    // "ABC" grown by copies past 8 KiB, then copies that reach 8191 and 4096
    // bytes back with 13-bit distances, and a short last literal block.
    AcaBitWriter w;
    std::vector<uint8_t> expected = {'A', 'B', 'C'};
    const size_t total = 3 + 33 * 255 + 3 + 4 + 5 + 2;
    w.put(total, 32);
    w.put(0, 1);
    for (uint8_t b : expected)
        w.put(b, 8);
    for (int i = 0; i < 33; ++i) {
        w.put(1, 1);
        w.put(3, AcaDistanceBits(expected.size()));
        w.put(255, 8);
        for (int k = 0; k < 255; ++k)
            expected.push_back(expected[expected.size() - 3]);
    }
    ASSERT_GT(expected.size(), 8192u);
    w.put(0, 1);
    for (uint8_t b : {'x', 'y', 'z'}) {
        w.put(b, 8);
        expected.push_back(b);
    }
    for (auto [distance, count] : {std::pair{8191, 4}, std::pair{4096, 5}}) {
        w.put(1, 1);
        w.put(static_cast<uint64_t>(distance), 13);
        w.put(static_cast<uint64_t>(count), 8);
        for (int k = 0; k < count; ++k)
            expected.push_back(expected[expected.size() - static_cast<size_t>(distance)]);
    }
    w.put(0, 1);
    for (uint8_t b : {0x5A, 0xA5}) {
        w.put(b, 8);
        expected.push_back(b);
    }
    ASSERT_EQ(expected.size(), total);
    EXPECT_EQ(FirstDifference(AcaDecode(w.chars()), expected), std::string::npos);
    EXPECT_EQ(FirstDifference(PlayerExpands(w.chars(), total), expected), std::string::npos);
}

TEST(CompressedData, LongDataWithFarCopiesComesBackWhole)
{
    // Random 64-byte pieces, each repeated 8000 or 5000 bytes later: the only
    // copies to find reach across most of the window.
    std::mt19937 rng(3);
    std::vector<uint8_t> data(200'000);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    for (size_t at = 8000; at + 64 <= data.size(); at += 300) {
        const size_t distance = (at / 300) % 2 ? 8000 : 5000;
        for (size_t k = 0; k < 64; ++k)
            data[at + k] = data[at + k - distance];
    }
    const std::string chars = AcaEncode(data);
    EXPECT_LT(chars.size() * 6, data.size() * 8 * 9 / 10) << "the copies were found";
    EXPECT_EQ(FirstDifference(AcaDecode(chars), data), std::string::npos);
    EXPECT_EQ(FirstDifference(PlayerExpands(chars, data.size()), data), std::string::npos);
}

}  // namespace
}  // namespace trv::stapl::test
