#pragma once
#include <cstdint>
#include <vector>

#include "engine/display/PixelKernels.h"

namespace trv {

// Turns a frame of 3-component pixels into a 32-bit BGRx preview of any size
// in one pass: preview pixel (x, y) is the conversion of frame pixel
// ((2x + 1) * width / (2 * previewWidth), (2y + 1) * height / (2 * previewHeight)),
// the one nearest its centre, so only the pixels shown are read and
// converted. A preview of the frame's own size is the plain conversion.
// Pixels are (Cr, Y, Cb) with yCbCr, else (R, G, B).
//
// One scaler serves one thread; its tables follow the sizes and are made
// again only when they change.
class PreviewScaler {
public:
    explicit PreviewScaler(const PixelKernelVariant& kernels) : kernels_(kernels) {}

    // src holds width x height pixels, dst previewWidth x previewHeight;
    // nothing is read or written outside them. Sizes below 1 do nothing.
    void Convert(const PreviewColorMatrix& matrix, const uint8_t* src, int32_t width, int32_t height, bool yCbCr,
                 uint32_t* dst, int32_t previewWidth, int32_t previewHeight);

private:
    void ConvertRow(const PreviewColorMatrix& matrix, const uint8_t* src, bool yCbCr, uint8_t* dst,
                    size_t pixels) const;
    void MakeColumns(int32_t width, int32_t previewWidth);

    const PixelKernelVariant& kernels_;
    std::vector<uint32_t> columns_;  // byte offset in a frame row of each preview column's pixel
    std::vector<uint8_t> row_;       // the pixels of one preview row, gathered; one spare byte
    size_t notLast_ = 0;             // columns before the first that shows the row's last pixel
    int32_t columnsFor_ = 0;         // the frame width the table was made for
};

}  // namespace trv
