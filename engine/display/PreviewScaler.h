#pragma once
#include <cstdint>
#include <vector>

#include "engine/display/PixelKernels.h"

namespace trv {

// Turns a frame of 3-component pixels into a 32-bit BGRx preview of any size
// in one pass. Along a side the preview shrinks, a preview pixel is the
// average of the frame's area it covers (partly covered pixels weighted by
// their share), so fine detail blends instead of folding into patterns the
// frame does not have; the components are averaged, then converted. Along a
// side it keeps or grows, it takes the frame pixel nearest its centre:
// column (2x + 1) * width / (2 * previewWidth), row likewise. A preview of
// the frame's own size is the plain conversion. Pixels are (Cr, Y, Cb) with
// yCbCr, else (R, G, B).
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
    // The frame pixels that make preview pixel i of n along a side of `size`
    // pixels: `span` of them from first[i], weighted by weight[i * span] on,
    // the weights adding up to `unit`.
    struct Taps {
        std::vector<uint32_t> first;
        std::vector<uint32_t> weight;
        size_t span = 0;
        int32_t size = 0;
        int32_t n = 0;
    };
    static void MakeTaps(int32_t size, int32_t n, uint32_t unit, Taps& taps);

    void ConvertRow(const PreviewColorMatrix& matrix, const uint8_t* src, bool yCbCr, uint8_t* dst,
                    size_t pixels) const;
    void MakeColumns(int32_t width, int32_t previewWidth);
    void ConvertNearest(const PreviewColorMatrix& matrix, const uint8_t* src, int32_t width, int32_t height, bool yCbCr,
                        uint8_t* out, int32_t previewWidth, int32_t previewHeight);
    void ConvertFiltered(const PreviewColorMatrix& matrix, const uint8_t* src, int32_t width, int32_t height,
                         bool yCbCr, uint8_t* out, int32_t previewWidth, int32_t previewHeight);

    const PixelKernelVariant& kernels_;
    std::vector<uint32_t> columns_;  // byte offset in a frame row of each preview column's pixel
    std::vector<uint8_t> row_;       // the pixels of one preview row, gathered; one spare byte
    size_t notLast_ = 0;             // columns before the first that shows the row's last pixel
    int32_t columnsFor_ = 0;         // the frame width the table was made for
    Taps rowTaps_;                   // weights in 1/256: the row kernel's 16-bit sums
    Taps columnTaps_;                // weights in 1/65536
    std::vector<uint16_t> sums_;     // one frame row's components, weighted over the rows of a preview row
};

}  // namespace trv
