#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace trv {

// The preview's YCbCr -> RGB factors: rows A to C are coefficients in units of
// 1/8192 for the first, second and third term of R, G and B, row D the offsets
// in quarter steps. Column 3 is unused (the fourth output byte is always 0).
using PreviewColorMatrix = std::array<std::array<int16_t, 4>, 4>;

// BT.709 limited range: 9536/8192 ~ 255/219; 14688, -1744, -4368 and 17328
// over 8192 ~ 1.5748, -0.1873, -0.4681 and 1.8556 times 255/224.
inline constexpr PreviewColorMatrix kBt709PreviewMatrix{{
    {14688, 9536, 17328, 0},
    {9536, -1744, 0, 0},
    {0, -4368, 9536, 0},
    {-993, 308, -1158, 0},
}};

// Pixel kernels of the conversion and display workers. Every variant gives the
// same bytes as the reference for any pixel count: vector groups first, the
// pixels left over through the reference, never touching a byte outside the
// given buffers. Buffers must not overlap.
//
// RgbToBgrx:     (R, G, B) -> (B, G, R, 0).
// YCbCrToBgrx:   (Cr, Y, Cb) -> (B, G, R, 0) with the matrix: for output
//                channel c (0 R, 1 G, 2 B) and components s = (Cr, Y, Cb),
//                v = P(s[c], A[c]) + P(s[c+1], B[c]) + P(s[c+2], C[c]) + D[c]
//                (indices mod 3), P(v, k) = floor(v * k / 2048); a negative v
//                gives 0, else min(v / 4, 255).
// Narrow48To24:  16-bit little-endian components -> their high bytes.
// UnpackPacked30: one 32-bit little-endian word per pixel, byte k the high 8
//                bits of component k and bits 24+2k..25+2k its low 2 bits ->
//                16-bit components (high << 8 | low << 6) and 8-bit ones
//                (high); bits 30-31 are ignored.
// WeighRow:      acc[i] = src[i] * weight, or with `add` acc[i] + src[i] *
//                weight, for count bytes; 16-bit sums that wrap, so the
//                weights a caller gathers into one sum stay at most 256 in all.
// ReduceColumns: for each of `pixels` outputs x, component k of out[3x + k] =
//                (sum over t < span of weights[span x + t] * sums[3 (first[x]
//                + t) + k] + 2^23) >> 24, in 32 bits; with span above 1 every
//                weight is below 65536 (the preview's column taps are).
struct PixelKernelVariant {
    const char* name;
    bool (*available)();
    void (*rgbToBgrx)(const uint8_t* src, uint8_t* dst, size_t pixels);
    void (*yCbCrToBgrx)(const PreviewColorMatrix& matrix, const uint8_t* src, uint8_t* dst, size_t pixels);
    void (*narrow48To24)(const uint8_t* src, uint8_t* dst, size_t pixels);
    void (*unpackPacked30)(const uint8_t* src, uint8_t* dst48, uint8_t* dst24, size_t pixels);
    void (*weighRow)(const uint8_t* src, uint16_t weight, uint16_t* acc, size_t count, bool add);
    void (*reduceColumns)(const uint16_t* sums, const uint32_t* first, const uint32_t* weights, size_t span,
                          uint8_t* out, size_t pixels);
};

// The fastest variant this processor runs (asked once).
const PixelKernelVariant& BestPixelKernels();

// Every variant built in, the reference first; a caller checks available().
std::span<const PixelKernelVariant* const> AllPixelKernels();

// The scalar forms, which the vector variants use for their last pixels.
void RgbToBgrxReference(const uint8_t* src, uint8_t* dst, size_t pixels);
void YCbCrToBgrxReference(const PreviewColorMatrix& matrix, const uint8_t* src, uint8_t* dst, size_t pixels);
void Narrow48To24Reference(const uint8_t* src, uint8_t* dst, size_t pixels);
void UnpackPacked30Reference(const uint8_t* src, uint8_t* dst48, uint8_t* dst24, size_t pixels);
void WeighRowReference(const uint8_t* src, uint16_t weight, uint16_t* acc, size_t count, bool add);
void ReduceColumnsReference(const uint16_t* sums, const uint32_t* first, const uint32_t* weights, size_t span,
                            uint8_t* out, size_t pixels);

void RgbToBgrxSse2(const uint8_t* src, uint8_t* dst, size_t pixels);
void YCbCrToBgrxSse2(const PreviewColorMatrix& matrix, const uint8_t* src, uint8_t* dst, size_t pixels);
void Narrow48To24Sse2(const uint8_t* src, uint8_t* dst, size_t pixels);
void UnpackPacked30Sse2(const uint8_t* src, uint8_t* dst48, uint8_t* dst24, size_t pixels);
void WeighRowSse2(const uint8_t* src, uint16_t weight, uint16_t* acc, size_t count, bool add);
void ReduceColumnsSse2(const uint16_t* sums, const uint32_t* first, const uint32_t* weights, size_t span, uint8_t* out,
                       size_t pixels);

void RgbToBgrxAvx2(const uint8_t* src, uint8_t* dst, size_t pixels);
void YCbCrToBgrxAvx2(const PreviewColorMatrix& matrix, const uint8_t* src, uint8_t* dst, size_t pixels);
void Narrow48To24Avx2(const uint8_t* src, uint8_t* dst, size_t pixels);
void UnpackPacked30Avx2(const uint8_t* src, uint8_t* dst48, uint8_t* dst24, size_t pixels);
void WeighRowAvx2(const uint8_t* src, uint16_t weight, uint16_t* acc, size_t count, bool add);
void ReduceColumnsAvx2(const uint16_t* sums, const uint32_t* first, const uint32_t* weights, size_t span, uint8_t* out,
                       size_t pixels);

bool CpuRunsAvx2();

}  // namespace trv
