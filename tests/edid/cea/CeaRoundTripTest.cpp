// Well-formed blocks come back byte for byte, and their re-packed bytes
// decode to the same fields.
#include "CeaHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<uint8_t> RandomDataBlock(std::mt19937& rng, int room)
{
    std::uniform_int_distribution<int> byte(0, 255);
    const int length = std::uniform_int_distribution<int>(1, std::min(31, room - 1))(rng);
    const int tag = std::uniform_int_distribution<int>(0, 7)(rng);
    std::vector<uint8_t> b{static_cast<uint8_t>((tag << 5) | length)};
    for (int i = 0; i < length; ++i)
        b.push_back(static_cast<uint8_t>(byte(rng)));
    if (tag == 3 && length >= 5 && byte(rng) < 128) {
        b[1] = 0x03;  // HDMI identifier for half of the vendor blocks
        b[2] = 0x0C;
        b[3] = 0x00;
    }
    return b;
}

std::vector<uint8_t> RandomDescriptor(std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> d(18);
    for (auto& x : d)
        x = static_cast<uint8_t>(byte(rng));
    if (byte(rng) < 100) {
        static const uint8_t kTags[] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 0x10};
        d[0] = d[1] = d[2] = 0;
        d[3] = kTags[byte(rng) % 10];
    } else if (d[0] == 0 && d[1] == 0) {
        d[0] = 1;
    }
    return d;
}

TEST(CeaRoundTrip, WellFormedBlocksComeBackByteForByte)
{
    std::mt19937 rng(20261213);
    for (int n = 0; n < 300; ++n) {
        std::vector<std::vector<uint8_t>> blocks;
        std::vector<std::vector<uint8_t>> descriptors;
        const int wantDescriptors = std::uniform_int_distribution<int>(0, 3)(rng);
        int room = 123 - 18 * wantDescriptors;
        while (room > 1 && std::uniform_int_distribution<int>(0, 5)(rng) != 0) {
            blocks.push_back(RandomDataBlock(rng, room));
            room -= static_cast<int>(blocks.back().size());
        }
        for (int i = 0; i < wantDescriptors; ++i)
            descriptors.push_back(RandomDescriptor(rng));
        const uint8_t flags = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
        std::vector<uint8_t> block = MakeCea(blocks, descriptors, flags);
        block[1] = static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 3)(rng));
        block[127] = 0;
        unsigned sum = 0;
        for (uint8_t x : block)
            sum += x;
        block[127] = static_cast<uint8_t>(0u - sum);

        CeaHarness h;
        ASSERT_EQ(h.Add(block), 0) << n;
        ASSERT_EQ(h.Bytes(), block) << n;
        CeaHarness again;
        again.Add(h.Bytes());
        ASSERT_EQ(again.Fields(), h.Fields()) << n;
    }
}

}  // namespace
