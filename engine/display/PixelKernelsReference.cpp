// Scalar forms of the pixel kernels: the definition the vector variants are
// held to, and the code that finishes their last pixels.
#include "engine/display/PixelKernels.h"

#include <iterator>

namespace trv {
namespace {

// Entry i: the low two bits of the three components in the top bits of
// their 16-bit values, for the word's bits 24-29 equal to i.
struct LowBitsTable {
    uint16_t entry[64][4];
};

constexpr LowBitsTable MakeLowBits()
{
    LowBitsTable t{};
    for (int i = 0; i < 64; ++i) {
        t.entry[i][0] = static_cast<uint16_t>((i & 3) << 6);
        t.entry[i][1] = static_cast<uint16_t>(((i >> 2) & 3) << 6);
        t.entry[i][2] = static_cast<uint16_t>(((i >> 4) & 3) << 6);
        t.entry[i][3] = 0;
    }
    return t;
}

constexpr LowBitsTable PACKED30_LOW_BITS = MakeLowBits();

// floor(v * k / 2048): the high half of the signed product of v * 32 and k.
inline int32_t P(int32_t v, int32_t k)
{
    return (v * 32 * k) >> 16;
}

inline uint8_t Clamp4(int32_t v)
{
    if (v < 0)
        return 0;
    v /= 4;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// `Span` weights per output (0: span, for spans without their own unrolled
// form).
template <size_t Span>
void ReduceColumnsOf(const uint16_t* sums, const uint32_t* first, const uint32_t* weights, size_t span, uint8_t* out,
                     size_t pixels)
{
    const size_t n = Span ? Span : span;
    for (size_t x = 0; x < pixels; ++x, weights += n, out += 3) {
        const uint16_t* s = sums + 3 * static_cast<size_t>(first[x]);
        uint32_t c0 = 1u << 23, c1 = c0, c2 = c0;
        for (size_t t = 0; t < n; ++t, s += 3) {
            c0 += weights[t] * s[0];
            c1 += weights[t] * s[1];
            c2 += weights[t] * s[2];
        }
        out[0] = static_cast<uint8_t>(c0 >> 24);
        out[1] = static_cast<uint8_t>(c1 >> 24);
        out[2] = static_cast<uint8_t>(c2 >> 24);
    }
}

}  // namespace

void RgbToBgrxReference(const uint8_t* src, uint8_t* dst, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = 0;
    }
}

void YCbCrToBgrxReference(const PreviewColorMatrix& m, const uint8_t* src, uint8_t* dst, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 4) {
        int32_t out[3];
        for (int c = 0; c < 3; ++c)
            out[c] = P(src[c], m[0][c]) + P(src[(c + 1) % 3], m[1][c]) + P(src[(c + 2) % 3], m[2][c]) + m[3][c];
        dst[0] = Clamp4(out[2]);
        dst[1] = Clamp4(out[1]);
        dst[2] = Clamp4(out[0]);
        dst[3] = 0;
    }
}

void Narrow48To24Reference(const uint8_t* src, uint8_t* dst, size_t pixels)
{
    for (size_t i = 0; i < pixels * 3; ++i)
        dst[i] = src[2 * i + 1];
}

void UnpackPacked30Reference(const uint8_t* src, uint8_t* dst48, uint8_t* dst24, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, src += 4, dst48 += 6, dst24 += 3) {
        const uint16_t* low = PACKED30_LOW_BITS.entry[src[3] & 63];
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = static_cast<uint16_t>(src[k] << 8) | low[k];
            dst48[2 * k] = static_cast<uint8_t>(v);
            dst48[2 * k + 1] = static_cast<uint8_t>(v >> 8);
            dst24[k] = src[k];
        }
    }
}

void WeighRowReference(const uint8_t* src, uint16_t weight, uint16_t* acc, size_t count, bool add)
{
    for (size_t i = 0; i < count; ++i)
        acc[i] = static_cast<uint16_t>((add ? acc[i] : 0) + src[i] * weight);
}

void ReduceColumnsReference(const uint16_t* sums, const uint32_t* first, const uint32_t* weights, size_t span,
                            uint8_t* out, size_t pixels)
{
    using Reduce = void (*)(const uint16_t*, const uint32_t*, const uint32_t*, size_t, uint8_t*, size_t);
    constexpr Reduce kReduce[] = {ReduceColumnsOf<0>, ReduceColumnsOf<1>, ReduceColumnsOf<2>,
                                  ReduceColumnsOf<3>, ReduceColumnsOf<4>, ReduceColumnsOf<5>};
    kReduce[span < std::size(kReduce) ? span : 0](sums, first, weights, span, out, pixels);
}

}  // namespace trv
