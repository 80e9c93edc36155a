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
constexpr int kFilteredShift = 24;  // log2(kRowUnit * kColumnUnit)

}  // namespace

void PreviewScaler::MakeTaps(int32_t size, int32_t n, uint32_t unit, Taps& taps)
{
    if (taps.size == size && taps.n == n)
        return;
    taps.first.assign(static_cast<size_t>(n), 0);
    taps.begin.assign(static_cast<size_t>(n) + 1, 0);
    taps.weight.clear();
    const int64_t s = size, m = n;
    for (int64_t i = 0; i < m; ++i) {
        taps.begin[static_cast<size_t>(i)] = static_cast<uint32_t>(taps.weight.size());
        if (m >= s) {
            taps.first[static_cast<size_t>(i)] = static_cast<uint32_t>(Nearest(i, m, s));
            taps.weight.push_back(unit);
            continue;
        }
        // In units of 1/n frame pixel: the preview pixel covers [lo, hi),
        // frame pixel j covers [j * n, (j + 1) * n). Each weight is the
        // difference of the rounded running share, so they add up to `unit`
        // exactly and none is off by more than one.
        const int64_t lo = i * s, hi = (i + 1) * s;
        const int64_t j0 = lo / m, j1 = (hi - 1) / m;
        taps.first[static_cast<size_t>(i)] = static_cast<uint32_t>(j0);
        int64_t covered = 0, given = 0;
        for (int64_t j = j0; j <= j1; ++j) {
            covered += std::min(hi, (j + 1) * m) - std::max(lo, j * m);
            const int64_t share = (covered * unit + s / 2) / s;
            taps.weight.push_back(static_cast<uint32_t>(share - given));
            given = share;
        }
    }
    taps.begin[static_cast<size_t>(m)] = static_cast<uint32_t>(taps.weight.size());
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
        for (uint32_t t = rowTaps_.begin[y]; t < rowTaps_.begin[y + 1]; ++t, from += frameRow)
            kernels_.weighRow(from, static_cast<uint16_t>(rowTaps_.weight[t]), sums_.data(), frameRow,
                              t != rowTaps_.begin[y]);
        for (size_t x = 0; x < static_cast<size_t>(previewWidth); ++x) {
            const uint16_t* s = sums_.data() + 3 * static_cast<size_t>(columnTaps_.first[x]);
            uint32_t c0 = 1u << (kFilteredShift - 1), c1 = c0, c2 = c0;
            for (uint32_t t = columnTaps_.begin[x]; t < columnTaps_.begin[x + 1]; ++t, s += 3) {
                const uint32_t w = columnTaps_.weight[t];
                c0 += w * s[0];
                c1 += w * s[1];
                c2 += w * s[2];
            }
            averaged[3 * x] = static_cast<uint8_t>(c0 >> kFilteredShift);
            averaged[3 * x + 1] = static_cast<uint8_t>(c1 >> kFilteredShift);
            averaged[3 * x + 2] = static_cast<uint8_t>(c2 >> kFilteredShift);
        }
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
