#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "device/kernels/FieldMerge.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

TEST(MergeFields, WeavesLinesFirstFieldFirst)
{
    const int lineBytes = 16;
    std::vector<uint8_t> first(2 * lineBytes, 0xA0), second(2 * lineBytes, 0xB0);
    first[lineBytes] = 0xA1;   // line 1 of the first field
    second[lineBytes] = 0xB1;  // line 1 of the second field
    std::vector<uint8_t> dest(4 * lineBytes, 0);
    ASSERT_EQ(MergeFields(first.data(), second.data(), dest.data(), lineBytes, 2), ERR_NONE);
    EXPECT_EQ(dest[0], 0xA0);
    EXPECT_EQ(dest[lineBytes], 0xB0);
    EXPECT_EQ(dest[2 * lineBytes], 0xA1);
    EXPECT_EQ(dest[3 * lineBytes], 0xB1);
}

TEST(MergeFields, RefusesBadArgumentsWithoutWriting)
{
    alignas(8) uint8_t first[64] = {}, second[64] = {};
    alignas(8) uint8_t dest[130];
    struct Case {
        const char* what;
        int destOffset;
        int lineBytes;
        int lines;
        const void* firstField;
        int expected;
    };
    const Case cases[] = {
        {"odd dest", 1, 16, 2, first, ERR_INVALID_PARAMETER},
        {"lineBytes 15", 0, 15, 2, first, ERR_INVALID_PARAMETER},
        {"negative lineBytes", 0, -16, 2, first, ERR_INVALID_PARAMETER},
        {"no lines", 0, 16, 0, first, ERR_INVALID_PARAMETER},
        {"negative lines", 0, 16, -1, first, ERR_INVALID_PARAMETER},
        {"null field", 0, 16, 2, nullptr, ERR_ACCESS_VIOLATION},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(dest), std::end(dest), 0x5A);
        EXPECT_EQ(MergeFields(c.firstField, second, dest + c.destOffset, c.lineBytes, c.lines), c.expected) << c.what;
        EXPECT_TRUE(std::all_of(std::begin(dest), std::end(dest), [](uint8_t b) { return b == 0x5A; })) << c.what;
    }
}

// Odd field addresses and odd line lengths take other copy paths in some
// builds; every combination must give the same bytes as the byte-wise merge.
TEST(MergeFields, MatchesByteWiseMergeForEveryAlignment)
{
    const int lineBytesCases[] = {16, 17, 23, 24, 31, 640 * 3, 1921 * 3};
    const int lineCases[] = {1, 3};
    const int offsets[] = {0, 1, 2, 7};
    for (int lineBytes : lineBytesCases) {
        for (int lines : lineCases) {
            const size_t fieldBytes = static_cast<size_t>(lineBytes) * lines;
            for (int firstOffset : offsets) {
                for (int secondOffset : offsets) {
                    for (int destOffset : {0, 2, 6}) {
                        auto first = RandomBytes(fieldBytes + firstOffset, 1);
                        auto second = RandomBytes(fieldBytes + secondOffset, 2);
                        std::vector<uint8_t> dest(2 * fieldBytes + destOffset, 0);
                        std::vector<uint8_t> expected(2 * fieldBytes, 0);
                        kernels::MergeFieldsReference(first.data() + firstOffset, second.data() + secondOffset,
                                                      expected.data(), lineBytes, lines);
                        ASSERT_EQ(MergeFields(first.data() + firstOffset, second.data() + secondOffset,
                                              dest.data() + destOffset, lineBytes, lines),
                                  ERR_NONE);
                        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), dest.begin() + destOffset))
                            << "lineBytes " << lineBytes << " lines " << lines << " offsets " << firstOffset << "/"
                            << secondOffset << "/" << destOffset;
                    }
                }
            }
        }
    }
}

}  // namespace

}  // namespace trv::dev
