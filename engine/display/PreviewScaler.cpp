#include "engine/display/PreviewScaler.h"

#include <cstdint>
#include <cstring>

namespace trv {
namespace {

// The frame pixel nearest the centre of preview pixel i of n, of size pixels.
size_t Nearest(int64_t i, int64_t n, int64_t size)
{
    return static_cast<size_t>((2 * i + 1) * size / (2 * n));
}

}  // namespace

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
    const size_t frameRow = 3 * static_cast<size_t>(width);
    const size_t previewRow = 4 * static_cast<size_t>(previewWidth);
    if (width == previewWidth && height == previewHeight) {
        ConvertRow(matrix, src, yCbCr, out, static_cast<size_t>(width) * static_cast<size_t>(height));
        return;
    }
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
