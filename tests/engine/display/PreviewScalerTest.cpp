#include "engine/display/PreviewScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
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

// Preview pixel (x, y) by the definition: the frame's components averaged
// over the area the pixel covers, partly covered frame pixels by their share;
// along a side that does not shrink, the nearest pixel's.
std::vector<double> AreaAverage(const std::vector<uint8_t>& frame, const ScaleCase& c)
{
    struct Share {
        int64_t pixel;
        double weight;
    };
    // The frame pixels of preview pixel i of n along a side of `size`.
    const auto shares = [](int64_t i, int64_t n, int64_t size) {
        std::vector<Share> out;
        if (n >= size)
            return std::vector<Share>{{(2 * i + 1) * size / (2 * n), 1.0}};
        const double scale = static_cast<double>(size) / n, lo = i * scale, hi = (i + 1) * scale;
        for (auto j = static_cast<int64_t>(lo); j < size && j < hi; ++j)
            out.push_back({j, (std::min(hi, j + 1.0) - std::max(lo, static_cast<double>(j))) / scale});
        return out;
    };
    std::vector<double> out;
    for (int64_t y = 0; y < c.previewHeight; ++y)
        for (int64_t x = 0; x < c.previewWidth; ++x)
            for (int k = 0; k < 3; ++k) {
                double sum = 0;
                for (const Share& row : shares(y, c.previewHeight, c.height))
                    for (const Share& column : shares(x, c.previewWidth, c.width))
                        sum += row.weight * column.weight *
                               frame[static_cast<size_t>(3 * (row.pixel * c.width + column.pixel) + k)];
                out.push_back(sum);
            }
    return out;
}

std::vector<uint32_t> Scaled(const PixelKernelVariant& variant, const std::vector<uint8_t>& frame, const ScaleCase& c,
                             bool yCbCr)
{
    PreviewScaler scaler(variant);
    std::vector<uint32_t> preview(static_cast<size_t>(c.previewWidth) * c.previewHeight, 0xDEADBEEF);
    scaler.Convert(kBt709PreviewMatrix, frame.data(), c.width, c.height, yCbCr, preview.data(), c.previewWidth,
                   c.previewHeight);
    return preview;
}

// (R, G, B) of a BGRx preview pixel.
std::array<int, 3> Rgb(uint32_t bgrx)
{
    return {static_cast<int>((bgrx >> 16) & 255), static_cast<int>((bgrx >> 8) & 255), static_cast<int>(bgrx & 255)};
}

// Every variant, both colour orders, shrinking, growing and the frame's own
// size; buffers of exactly the frame's and the preview's size, so a read or
// write beside them trips the address checker. One scaler per variant goes
// through all sizes, as the display worker's does when the window changes.
// A side that keeps or grows takes the nearest pixel; a side that shrinks
// averages, within the rounding of its weights; every variant gives the
// reference's bytes.
TEST(PreviewScaler, GrownSidesTakeTheNearestPixelShrunkSidesTheAreaAverage)
{
    const ScaleCase cases[] = {
        {"own size", 5, 3, 5, 3},
        {"shrink", 16, 9, 7, 4},
        {"shrink 1080p into the default window", 1920, 1080, 748, 421},
        {"grow", 3, 2, 8, 5},
        {"wider, shorter", 10, 4, 17, 3},
        {"narrower, taller", 10, 4, 3, 9},
        {"one pixel to many", 1, 1, 3, 3},
        {"many pixels to one", 7, 5, 1, 1},
        {"only the rows", 6, 4, 6, 2},
        {"only the columns", 6, 4, 3, 4},
    };
    std::mt19937 random(7);
    std::vector<PreviewScaler> scalers;
    for (const PixelKernelVariant* variant : AllPixelKernels())
        if (variant->available())
            scalers.emplace_back(*variant);
    for (const ScaleCase& c : cases)
        for (bool yCbCr : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (yCbCr ? ", YCbCr" : ", RGB"));
            std::vector<uint8_t> frame(static_cast<size_t>(c.width) * c.height * 3);
            for (uint8_t& b : frame)
                b = static_cast<uint8_t>(random());
            const std::vector<uint32_t> reference = Scaled(*AllPixelKernels()[0], frame, c, yCbCr);
            for (PreviewScaler& scaler : scalers) {
                std::vector<uint32_t> preview(static_cast<size_t>(c.previewWidth) * c.previewHeight, 0xDEADBEEF);
                scaler.Convert(kBt709PreviewMatrix, frame.data(), c.width, c.height, yCbCr, preview.data(),
                               c.previewWidth, c.previewHeight);
                EXPECT_EQ(preview, reference);
            }
            const bool shrinks = c.previewWidth < c.width || c.previewHeight < c.height;
            if (!shrinks) {
                EXPECT_EQ(reference, NearestByReference(frame, c, yCbCr));
                continue;
            }
            if (yCbCr)
                continue;  // the averaging is the same; RGB shows it without a matrix
            const std::vector<double> average = AreaAverage(frame, c);
            for (size_t p = 0; p < reference.size(); ++p) {
                const std::array<int, 3> got = Rgb(reference[p]);
                for (size_t k = 0; k < 3; ++k)
                    ASSERT_NEAR(got[k], average[3 * p + k], 2.0) << "pixel " << p << " component " << k;
            }
        }
}

// A fine diagonal texture (lines one pixel apart, as in the moving bars) has
// no coarser pattern: shrunk about 2.5 times, as 1080p into the preview
// window, it is an even grey that matches the area average, where the nearest
// pixel shows bands of black and white. Stripes a few pixels wide stay
// stripes, at their average.
TEST(PreviewScaler, AShrunkFineTextureShowsNoFalseStripes)
{
    struct Pattern {
        const char* what;
        int (*value)(int64_t x, int64_t y);
        bool even;  // the average over any preview pixel is about the same
    };
    const Pattern patterns[] = {
        {"diagonal lines", [](int64_t x, int64_t y) { return (x + y) % 2 ? 255 : 0; }, true},
        {"wide diagonal lines", [](int64_t x, int64_t y) { return (x + y) % 16 < 8 ? 255 : 0; }, false},
    };
    for (const ScaleCase& c : {ScaleCase{"2.5", 1920, 1080, 768, 432}, ScaleCase{"window", 1920, 1080, 780, 440}})
        for (const Pattern& pattern : patterns) {
            SCOPED_TRACE(std::string(pattern.what) + ", " + c.what);
            std::vector<uint8_t> frame;
            for (int64_t y = 0; y < c.height; ++y)
                for (int64_t x = 0; x < c.width; ++x)
                    frame.insert(frame.end(), 3, static_cast<uint8_t>(pattern.value(x, y)));
            const std::vector<uint32_t> preview = Scaled(BestPixelKernels(), frame, c, false);
            const std::vector<double> average = AreaAverage(frame, c);
            int low = 255, high = 0;
            for (size_t p = 0; p < preview.size(); ++p) {
                const int v = Rgb(preview[p])[1];
                ASSERT_NEAR(v, average[3 * p + 1], 2.0) << "pixel " << p;
                low = std::min(low, v);
                high = std::max(high, v);
            }
            if (pattern.even)
                EXPECT_LE(high - low, 12) << "a pattern the frame does not have";
            else
                EXPECT_GE(high - low, 200) << "the stripes faded";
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
