#include "engine/display/PreviewScaler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace trv {
namespace {

struct ScaleCase {
    const char* what;
    int32_t width, height, previewWidth, previewHeight;
};

// Preview pixel (x, y) by the reference kernels: the frame pixel nearest its
// centre, converted.
std::vector<uint32_t> NearestByReference(const std::vector<uint8_t>& frame, const ScaleCase& c, bool yCbCr)
{
    std::vector<uint32_t> out;
    for (int64_t y = 0; y < c.previewHeight; ++y)
        for (int64_t x = 0; x < c.previewWidth; ++x) {
            const int64_t sx = (2 * x + 1) * c.width / (2 * c.previewWidth);
            const int64_t sy = (2 * y + 1) * c.height / (2 * c.previewHeight);
            const uint8_t* p = &frame[static_cast<size_t>(3 * (sy * c.width + sx))];
            uint32_t v = 0;
            if (yCbCr)
                YCbCrToBgrxReference(kBt709PreviewMatrix, p, reinterpret_cast<uint8_t*>(&v), 1);
            else
                RgbToBgrxReference(p, reinterpret_cast<uint8_t*>(&v), 1);
            out.push_back(v);
        }
    return out;
}

// Every variant, both colour orders, shrinking, growing and the frame's own
// size; buffers of exactly the frame's and the preview's size, so a read or
// write beside them trips the address checker. One scaler per variant goes
// through all sizes, as the display worker's does when the window changes.
TEST(PreviewScaler, EachPixelIsTheNearestFramePixelConverted)
{
    const ScaleCase cases[] = {
        {"own size", 5, 3, 5, 3},
        {"shrink", 16, 9, 7, 4},
        {"shrink 1080p into the default window", 1920, 1080, 748, 421},
        {"grow", 3, 2, 8, 5},
        {"wider, shorter", 10, 4, 17, 3},
        {"one pixel to many", 1, 1, 3, 3},
        {"only the rows", 6, 4, 6, 2},
        {"only the columns", 6, 4, 3, 4},
    };
    std::mt19937 random(7);
    for (const PixelKernelVariant* variant : AllPixelKernels()) {
        if (!variant->available())
            continue;
        PreviewScaler scaler(*variant);
        for (const ScaleCase& c : cases)
            for (bool yCbCr : {false, true}) {
                SCOPED_TRACE(std::string(variant->name) + ", " + c.what + (yCbCr ? ", YCbCr" : ", RGB"));
                std::vector<uint8_t> frame(static_cast<size_t>(c.width) * c.height * 3);
                for (uint8_t& b : frame)
                    b = static_cast<uint8_t>(random());
                std::vector<uint32_t> preview(static_cast<size_t>(c.previewWidth) * c.previewHeight, 0xDEADBEEF);
                scaler.Convert(kBt709PreviewMatrix, frame.data(), c.width, c.height, yCbCr, preview.data(),
                               c.previewWidth, c.previewHeight);
                EXPECT_EQ(preview, NearestByReference(frame, c, yCbCr));
            }
    }
}

TEST(PreviewScaler, NothingHappensWithoutASize)
{
    PreviewScaler scaler(BestPixelKernels());
    const uint8_t frame[3] = {1, 2, 3};
    uint32_t preview = 0x12345678;
    for (const auto& sizes : {std::array<int32_t, 4>{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, -1}}) {
        scaler.Convert(kBt709PreviewMatrix, frame, sizes[0], sizes[1], false, &preview, sizes[2], sizes[3]);
        EXPECT_EQ(preview, 0x12345678u);
    }
}

}  // namespace
}  // namespace trv
