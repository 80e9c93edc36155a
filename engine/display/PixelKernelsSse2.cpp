// SSE2 pixel kernels (the x86-64 baseline, so always available). Without a
// byte shuffle, 3-byte pixels are spread to one 32-bit lane each by whole-
// register shifts; 16-bit lanes are reordered with the word shuffles.
#include <emmintrin.h>

#include <cstring>

#include "engine/display/PixelKernels.h"

namespace trv {
namespace {

inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i Load8(const uint8_t* p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline void Store16(uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline void Store8(uint8_t* p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

inline void Store4(uint8_t* p, __m128i v)
{
    const int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, 4);
}

// The four 3-byte pixels in bytes 0..11 of v, one per 32-bit lane; byte 3 of
// each lane is whatever followed the pixel.
inline __m128i SpreadFour(__m128i v)
{
    const __m128i p01 = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    const __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
    return _mm_unpacklo_epi64(p01, p23);
}

// Eight 3-byte pixels (24 bytes read exactly) as two vectors of four lanes.
inline void SpreadEight(const uint8_t* src, __m128i& first, __m128i& second)
{
    const __m128i a = Load16(src);
    const __m128i b = Load8(src + 16);
    first = SpreadFour(a);
    second = SpreadFour(_mm_or_si128(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4)));
}

inline __m128i SwapRedBlue(__m128i p)
{
    const __m128i red = _mm_and_si128(_mm_slli_epi32(p, 16), _mm_set1_epi32(0x00FF0000));
    const __m128i green = _mm_and_si128(p, _mm_set1_epi32(0x0000FF00));
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(p, 16), _mm_set1_epi32(0x000000FF));
    return _mm_or_si128(_mm_or_si128(red, green), blue);
}

// Lane order per pixel in the multiply: (B, G, R, X). Each term vector holds
// the component that output channel multiplies by that row.
struct YCbCrCoefficients {
    __m128i a, b, c, d;
};

YCbCrCoefficients Coefficients(const PreviewColorMatrix& m)
{
    auto row = [&](int r) { return _mm_setr_epi16(m[r][2], m[r][1], m[r][0], 0, m[r][2], m[r][1], m[r][0], 0); };
    return {row(0), row(1), row(2), row(3)};
}

// Two pixels, 16-bit lanes (Cr, Y, Cb, x) each, already times 32.
inline __m128i YCbCrTwo(__m128i s, const YCbCrCoefficients& k)
{
    // Term 1 takes (Cb, Y, Cr), term 2 (Cr, Cb, Y), term 3 (Y, Cr, Cb); lane
    // x meets a zero coefficient.
    const __m128i t1 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
    const __m128i t2 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i t3 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 2, 0, 1)), _MM_SHUFFLE(3, 2, 0, 1));
    __m128i sum = _mm_add_epi16(_mm_mulhi_epi16(t1, k.a), _mm_mulhi_epi16(t2, k.b));
    sum = _mm_add_epi16(sum, _mm_mulhi_epi16(t3, k.c));
    return _mm_srai_epi16(_mm_add_epi16(sum, k.d), 2);
}

inline __m128i YCbCrFour(__m128i spread, const YCbCrCoefficients& k)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_slli_epi16(_mm_unpacklo_epi8(spread, zero), 5);
    const __m128i hi = _mm_slli_epi16(_mm_unpackhi_epi8(spread, zero), 5);
    // Saturation to 0..255 turns negative sums into 0 and caps the rest.
    return _mm_packus_epi16(YCbCrTwo(lo, k), YCbCrTwo(hi, k));
}

// 16-bit lanes 0-2 and 4-6 of v (lanes 3 and 7 zero) moved to lanes 0-5.
inline __m128i CloseGap(__m128i v)
{
    const __m128i low3 = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
    return _mm_or_si128(_mm_and_si128(v, low3), _mm_srli_si128(_mm_andnot_si128(low3, v), 2));
}

// Two packed 30-bit pixels from 16-bit lanes (b0, b1, b2, b3) << 8 each to
// their 16-bit components in lanes 0-5.
inline __m128i UnpackTwo(__m128i widened)
{
    const __m128i top = _mm_srli_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(widened, 0xFF), 0xFF), 8);
    // Multiplying bits 24-29 by 64, 16 and 4 brings the pair of each component
    // to bits 6-7.
    const __m128i low =
        _mm_and_si128(_mm_mullo_epi16(top, _mm_setr_epi16(64, 16, 4, 0, 64, 16, 4, 0)), _mm_set1_epi16(0x00C0));
    const __m128i high = _mm_and_si128(widened, _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0));
    return CloseGap(_mm_or_si128(high, low));
}

}  // namespace

void RgbToBgrxSse2(const uint8_t* src, uint8_t* dst, size_t pixels)
{
    const size_t groups = pixels / 8;
    for (size_t g = 0; g < groups; ++g, src += 24, dst += 32) {
        __m128i first, second;
        SpreadEight(src, first, second);
        Store16(dst, SwapRedBlue(first));
        Store16(dst + 16, SwapRedBlue(second));
    }
    RgbToBgrxReference(src, dst, pixels % 8);
}

void YCbCrToBgrxSse2(const PreviewColorMatrix& matrix, const uint8_t* src, uint8_t* dst, size_t pixels)
{
    const YCbCrCoefficients k = Coefficients(matrix);
    const size_t groups = pixels / 8;
    for (size_t g = 0; g < groups; ++g, src += 24, dst += 32) {
        __m128i first, second;
        SpreadEight(src, first, second);
        Store16(dst, YCbCrFour(first, k));
        Store16(dst + 16, YCbCrFour(second, k));
    }
    YCbCrToBgrxReference(matrix, src, dst, pixels % 8);
}

void Narrow48To24Sse2(const uint8_t* src, uint8_t* dst, size_t pixels)
{
    const size_t groups = pixels / 8;
    for (size_t g = 0; g < groups; ++g, src += 48, dst += 24) {
        const __m128i a = _mm_srli_epi16(Load16(src), 8);
        const __m128i b = _mm_srli_epi16(Load16(src + 16), 8);
        const __m128i c = _mm_srli_epi16(Load16(src + 32), 8);
        Store16(dst, _mm_packus_epi16(a, b));
        Store8(dst + 16, _mm_packus_epi16(c, c));
    }
    Narrow48To24Reference(src, dst, pixels % 8);
}

void UnpackPacked30Sse2(const uint8_t* src, uint8_t* dst48, uint8_t* dst24, size_t pixels)
{
    const __m128i zero = _mm_setzero_si128();
    const size_t groups = pixels / 4;
    for (size_t g = 0; g < groups; ++g, src += 16, dst48 += 24, dst24 += 12) {
        const __m128i words = Load16(src);
        const __m128i p01 = UnpackTwo(_mm_unpacklo_epi8(zero, words));
        const __m128i p23 = UnpackTwo(_mm_unpackhi_epi8(zero, words));
        // 12 components: lanes 0-5 of each pair, back to back.
        const __m128i first = _mm_or_si128(p01, _mm_slli_si128(p23, 12));
        const __m128i rest = _mm_srli_si128(p23, 4);
        Store16(dst48, first);
        Store8(dst48 + 16, rest);
        const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(rest, 8));
        Store8(dst24, bytes);
        Store4(dst24 + 8, _mm_srli_si128(bytes, 8));
    }
    UnpackPacked30Reference(src, dst48, dst24, pixels % 4);
}

void WeighRowSse2(const uint8_t* src, uint16_t weight, uint16_t* acc, size_t count, bool add)
{
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
    const __m128i zero = _mm_setzero_si128();
    auto* sums = reinterpret_cast<__m128i*>(acc);
    size_t i = 0;
    for (; i + 16 <= count; i += 16, sums += 2) {
        const __m128i s = Load16(src + i);
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), w);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), w);
        if (add) {
            lo = _mm_add_epi16(lo, _mm_loadu_si128(sums));
            hi = _mm_add_epi16(hi, _mm_loadu_si128(sums + 1));
        }
        _mm_storeu_si128(sums, lo);
        _mm_storeu_si128(sums + 1, hi);
    }
    WeighRowReference(src + i, weight, acc + i, count - i, add);
}

// Four taps: one output's 12 row sums as eight and four 16-bit lanes, each
// times its tap's weight into 32 bits (low and high product halves), then the
// three components' four products brought into lanes 0-2 and added.
void ReduceColumnsSse2(const uint16_t* sums, const uint32_t* first, const uint32_t* weights, size_t span, uint8_t* out,
                       size_t pixels)
{
    if (span != 4) {
        ReduceColumnsReference(sums, first, weights, span, out, pixels);
        return;
    }
    const __m128i round = _mm_set1_epi32(1 << 23);
    for (size_t x = 0; x < pixels; ++x, weights += 4, out += 3) {
        const uint16_t* s = sums + 3 * static_cast<size_t>(first[x]);
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
        // Weights per 16-bit lane: w0 w0 w0 w1 w1 w1 w2 w2, and w2 w3 w3 w3.
        const __m128i w011 = _mm_shuffle_epi32(w, _MM_SHUFFLE(2, 1, 1, 0));
        const __m128i wLo =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(w011, _MM_SHUFFLE(2, 0, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
        const __m128i wHi = _mm_shufflelo_epi16(_mm_shuffle_epi32(w, _MM_SHUFFLE(3, 3, 3, 2)), _MM_SHUFFLE(2, 2, 2, 0));
        const __m128i pl = _mm_mullo_epi16(lo, wLo), ph = _mm_mulhi_epu16(lo, wLo);
        const __m128i a = _mm_unpacklo_epi16(pl, ph), b = _mm_unpackhi_epi16(pl, ph);
        const __m128i c = _mm_unpacklo_epi16(_mm_mullo_epi16(hi, wHi), _mm_mulhi_epu16(hi, wHi));
        // a: t0k0 t0k1 t0k2 t1k0, b: t1k1 t1k2 t2k0 t2k1, c: t2k2 t3k0 t3k1 t3k2.
        __m128i sum = _mm_add_epi32(a, round);
        sum = _mm_add_epi32(sum, _mm_or_si128(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4)));
        sum = _mm_add_epi32(sum, _mm_or_si128(_mm_srli_si128(b, 8), _mm_slli_si128(c, 8)));
        sum = _mm_add_epi32(sum, _mm_srli_si128(c, 4));
        const __m128i v = _mm_srli_epi32(sum, 24);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        // Four bytes where the next output overwrites the fourth.
        if (x + 1 < pixels) {
            _mm_storeu_si32(out, bytes);
        } else {
            const auto word = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
            std::memcpy(out, &word, 3);
        }
    }
}

}  // namespace trv
