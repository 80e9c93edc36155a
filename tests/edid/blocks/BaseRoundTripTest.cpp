// Base blocks the codec accepts come back byte for byte through the flat
// interface when nothing was edited, whatever their fields hold.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "eccodec.h"

namespace {

std::vector<unsigned char> RandomBaseBlock(std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<unsigned char> b(128);
    for (auto& x : b)
        x = static_cast<unsigned char>(byte(rng));
    static const unsigned char kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(kHeader, kHeader + 8, b.begin());
    b[18] = 1;
    b[19] = static_cast<unsigned char>(byte(rng) % 5);  // revisions 1.0 to 1.4
    // Each descriptor is a detailed timing or a display descriptor of a known tag.
    static const unsigned char kTags[] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 0x10};
    for (int d = 54; d < 126; d += 18) {
        if (byte(rng) < 128) {
            b[d] = b[d + 1] = b[d + 2] = b[d + 4] = 0;
            b[d + 3] = kTags[byte(rng) % 10];
        } else if (b[d] == 0 && b[d + 1] == 0) {
            b[d] = 1;
        }
    }
    b[126] = 0;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[i];
    b[127] = static_cast<unsigned char>((256 - sum % 256) % 256);
    return b;
}

TEST(BaseBlockRoundTrip, AcceptedBlocksComeBackByteForByte)
{
    std::mt19937 rng(20261213);
    int accepted = 0;
    for (int n = 0; n < 300; ++n) {
        const std::vector<unsigned char> in = RandomBaseBlock(rng);
        EC_HANDLE codec = EC_Create(0);
        ASSERT_NE(codec, nullptr);
        if (EC_AddBlock(codec, in.data(), 128) >= 0) {
            ++accepted;
            std::vector<unsigned char> out(128);
            ASSERT_GE(EC_GetBlock(codec, 0, out.data(), 128), 0);
            EXPECT_EQ(out, in) << "block " << n;
        }
        EC_Destroy(codec);
    }
    EXPECT_GT(accepted, 250);
}

}  // namespace
