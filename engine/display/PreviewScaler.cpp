#include "engine/display/PreviewScaler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace trv {
namespace {

// The frame pixel nearest the centre of preview pixel i of n, of size pixels.
size_t Nearest(int64_t i, int64_t n, int64_t size)
{
    return static_cast<size_t>((2 * i + 1) * size / (2 * n));
}

// Row weights: a component times them sums to at most 255 * 256 in 16 bits.
constexpr uint32_t kRowUnit = 256;
// Column weights: 16-bit row sums times them add up to below 2^32.
constexpr uint32_t kColumnUnit = 65536;
// The column kernel divides by 2^24, the two units together.
static_assert(kRowUnit * kColumnUnit == 1u << 24);

}  // namespace

void PreviewScaler::MakeTaps(int32_t size, int32_t n, uint32_t unit, Taps& taps)
{
    if (taps.size == size && taps.n == n)
        return;
    const int64_t s = size, m = n;
    // A shrunk side's preview pixel covers at most this many frame pixels.
    const int64_t span = m >= s ? 1 : std::min<int64_t>((s + m - 1) / m + 1, s);
    taps.span = static_cast<size_t>(span);
    taps.first.assign(static_cast<size_t>(m), 0);
    taps.weight.assign(static_cast<size_t>(m * span), 0);
    for (int64_t i = 0; i < m; ++i) {
        uint32_t* weight = &taps.weight[static_cast<size_t>(i * span)];
        if (m >= s) {
            taps.first[static_cast<size_t>(i)] = static_cast<uint32_t>(Nearest(i, m, s));
            weight[0] = unit;
            continue;
        }
        // In units of 1/n frame pixel: the preview pixel covers [lo, hi),
        // frame pixel j covers [j * n, (j + 1) * n). Each weight is the
        // difference of the rounded running share, so they add up to `unit`
        // exactly and none is off by more than one. Every preview pixel gets
        // `span` weights, zero beyond the pixels it covers, and starts early
        // where they would reach past the frame's end.
        const int64_t lo = i * s, hi = (i + 1) * s;
        const int64_t j0 = lo / m, j1 = (hi - 1) / m;
        const int64_t first = std::min(j0, s - span);
        taps.first[static_cast<size_t>(i)] = static_cast<uint32_t>(first);
        int64_t covered = 0, given = 0;
        for (int64_t j = j0; j <= j1; ++j) {
            covered += std::min(hi, (j + 1) * m) - std::max(lo, j * m);
            const int64_t share = (covered * unit + s / 2) / s;
            weight[j - first] = static_cast<uint32_t>(share - given);
            given = share;
        }
    }
    taps.size = size;
    taps.n = n;
}

void PreviewScaler::MakeColumns(int32_t width, int32_t previewWidth)
{
    if (columnsFor_ == width && columns_.size() == static_cast<size_t>(previewWidth))
        return;
    columns_.resize(static_cast<size_t>(previewWidth));
    notLast_ = 0;
    for (int32_t x = 0; x < previewWidth; ++x) {
        const size_t column = Nearest(x, previewWidth, width);
        columns_[static_cast<size_t>(x)] = static_cast<uint32_t>(3 * column);
        if (column + 1 < static_cast<size_t>(width))
            notLast_ = static_cast<size_t>(x) + 1;
    }
    row_.resize(3 * static_cast<size_t>(previewWidth) + 1);
    columnsFor_ = width;
}

void PreviewScaler::ConvertRow(const PreviewColorMatrix& matrix, const uint8_t* src, bool yCbCr, uint8_t* dst,
                               size_t pixels) const
{
    if (yCbCr)
        kernels_.yCbCrToBgrx(matrix, src, dst, pixels);
    else
        kernels_.rgbToBgrx(src, dst, pixels);
}

void PreviewScaler::Convert(const PreviewColorMatrix& matrix, const uint8_t* src, int32_t width, int32_t height,
                            bool yCbCr, uint32_t* dst, int32_t previewWidth, int32_t previewHeight)
{
    if (width <= 0 || height <= 0 || previewWidth <= 0 || previewHeight <= 0)
        return;
    auto* out = reinterpret_cast<uint8_t*>(dst);
    if (width == previewWidth && height == previewHeight) {
        ConvertRow(matrix, src, yCbCr, out, static_cast<size_t>(width) * static_cast<size_t>(height));
        return;
    }
    if (previewWidth < width || previewHeight < height)
        ConvertFiltered(matrix, src, width, height, yCbCr, out, previewWidth, previewHeight);
    else
        ConvertNearest(matrix, src, width, height, yCbCr, out, previewWidth, previewHeight);
}

void PreviewScaler::ConvertFiltered(const PreviewColorMatrix& matrix, const uint8_t* src, int32_t width, int32_t height,
                                    bool yCbCr, uint8_t* out, int32_t previewWidth, int32_t previewHeight)
{
    MakeTaps(height, previewHeight, kRowUnit, rowTaps_);
    MakeTaps(width, previewWidth, kColumnUnit, columnTaps_);
    const size_t frameRow = 3 * static_cast<size_t>(width);
    const size_t previewRow = 4 * static_cast<size_t>(previewWidth);
    sums_.resize(frameRow);
    row_.resize(3 * static_cast<size_t>(previewWidth) + 1);
    uint8_t* averaged = row_.data();
    for (size_t y = 0; y < static_cast<size_t>(previewHeight); ++y) {
        const uint8_t* from = src + rowTaps_.first[y] * frameRow;
        const uint32_t* weight = &rowTaps_.weight[y * rowTaps_.span];
        bool add = false;
        for (size_t t = 0; t < rowTaps_.span; ++t, from += frameRow) {
            if (weight[t] == 0)
                continue;
            kernels_.weighRow(from, static_cast<uint16_t>(weight[t]), sums_.data(), frameRow, add);
            add = true;
        }
        kernels_.reduceColumns(sums_.data(), columnTaps_.first.data(), columnTaps_.weight.data(), columnTaps_.span,
                               averaged, static_cast<size_t>(previewWidth));
        ConvertRow(matrix, averaged, yCbCr, out + y * previewRow, static_cast<size_t>(previewWidth));
    }
}

void PreviewScaler::ConvertNearest(const PreviewColorMatrix& matrix, const uint8_t* src, int32_t width, int32_t height,
                                   bool yCbCr, uint8_t* out, int32_t previewWidth, int32_t previewHeight)
{
    const size_t frameRow = 3 * static_cast<size_t>(width);
    const size_t previewRow = 4 * static_cast<size_t>(previewWidth);
    MakeColumns(width, previewWidth);
    size_t lastRow = SIZE_MAX;
    for (int32_t y = 0; y < previewHeight; ++y) {
        uint8_t* to = out + static_cast<size_t>(y) * previewRow;
        const size_t sy = Nearest(y, previewHeight, height);
        // Rows that repeat a frame row (a preview taller than the frame)
        // repeat its converted pixels.
        if (sy == lastRow) {
            std::memcpy(to, to - previewRow, previewRow);
            continue;
        }
        lastRow = sy;
        const uint8_t* from = src + sy * frameRow;
        if (width == previewWidth) {
            ConvertRow(matrix, from, yCbCr, to, static_cast<size_t>(previewWidth));
            continue;
        }
        // Four bytes a pixel where a byte beyond it still lies in the frame,
        // which only its very last pixel lacks.
        uint8_t* gathered = row_.data();
        const size_t wide = sy + 1 < static_cast<size_t>(height) ? columns_.size() : notLast_;
        for (size_t x = 0; x < wide; ++x)
            std::memcpy(gathered + 3 * x, from + columns_[x], 4);
        for (size_t x = wide; x < columns_.size(); ++x)
            std::memcpy(gathered + 3 * x, from + columns_[x], 3);
        ConvertRow(matrix, gathered, yCbCr, to, columns_.size());
    }
}

}  // namespace trv
