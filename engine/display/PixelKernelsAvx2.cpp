// AVX2 pixel kernels, picked at run time. Eight 3-byte pixels (24 bytes) are
// loaded as bytes 0-15 into the low lane and bytes 8-23 into the high lane, so
// one in-lane byte shuffle reaches pixels 0-3 and 4-7 without reading past the
// group; the control of each lane allows for its own offset.
#include <immintrin.h>

#include <cstring>

#include "engine/display/PixelKernels.h"

#define TRV_AVX2 __attribute__((target("avx2")))

namespace trv {
namespace {

constexpr char Z = static_cast<char>(0x80);  // shuffle index that gives 0

TRV_AVX2 inline __m256i LoadEightPixels(const uint8_t* src)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

TRV_AVX2 inline __m256i LoadAligned(const void* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

TRV_AVX2 inline void Store32(uint8_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

TRV_AVX2 inline void Store16(uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

TRV_AVX2 inline void Store8(uint8_t* p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// Byte offsets of pixels 0-3 in the low lane and 4-7 in the high lane.
constexpr int kLaneBase[2] = {0, 4};

// A shuffle that puts, for pixels first and first+1 of each lane's four, the
// components (c0, c1, c2) of each pixel into 16-bit lanes 0-2 and zero into
// lane 3.
TRV_AVX2 inline __m256i WordShuffle(int first, int c0, int c1, int c2)
{
    alignas(32) char control[32];
    for (int lane = 0; lane < 2; ++lane)
        for (int p = 0; p < 2; ++p) {
            char* out = control + lane * 16 + p * 8;
            const int base = kLaneBase[lane] + 3 * (first + p);
            const int comp[3] = {c0, c1, c2};
            for (int i = 0; i < 3; ++i) {
                out[2 * i] = static_cast<char>(base + comp[i]);
                out[2 * i + 1] = Z;
            }
            out[6] = Z;
            out[7] = Z;
        }
    return LoadAligned(control);
}

struct YCbCrShuffles {
    // Terms 1-3 in the lane order (B, G, R, X), for pixels 0-1 and 2-3.
    __m256i t1[2], t2[2], t3[2];
};

TRV_AVX2 YCbCrShuffles MakeYCbCrShuffles()
{
    YCbCrShuffles s;
    for (int h = 0; h < 2; ++h) {
        s.t1[h] = WordShuffle(2 * h, 2, 1, 0);  // Cb, Y, Cr
        s.t2[h] = WordShuffle(2 * h, 0, 2, 1);  // Cr, Cb, Y
        s.t3[h] = WordShuffle(2 * h, 1, 0, 2);  // Y, Cr, Cb
    }
    return s;
}

TRV_AVX2 inline __m256i Row(const PreviewColorMatrix& m, int r)
{
    return _mm256_setr_epi16(m[r][2], m[r][1], m[r][0], 0, m[r][2], m[r][1], m[r][0], 0, m[r][2], m[r][1], m[r][0], 0,
                             m[r][2], m[r][1], m[r][0], 0);
}

TRV_AVX2 inline __m256i Term(__m256i pixels, __m256i shuffle, __m256i k)
{
    return _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_shuffle_epi8(pixels, shuffle), 5), k);
}

}  // namespace

TRV_AVX2 void RgbToBgrxAvx2(const uint8_t* src, uint8_t* dst, size_t pixels)
{
    alignas(32) char control[32];
    for (int lane = 0; lane < 2; ++lane)
        for (int p = 0; p < 4; ++p) {
            const int base = kLaneBase[lane] + 3 * p;
            char* out = control + lane * 16 + 4 * p;
            out[0] = static_cast<char>(base + 2);
            out[1] = static_cast<char>(base + 1);
            out[2] = static_cast<char>(base);
            out[3] = Z;
        }
    const __m256i shuffle = LoadAligned(control);
    const size_t groups = pixels / 8;
    for (size_t g = 0; g < groups; ++g, src += 24, dst += 32)
        Store32(dst, _mm256_shuffle_epi8(LoadEightPixels(src), shuffle));
    RgbToBgrxReference(src, dst, pixels % 8);
}

TRV_AVX2 void YCbCrToBgrxAvx2(const PreviewColorMatrix& matrix, const uint8_t* src, uint8_t* dst, size_t pixels)
{
    const YCbCrShuffles s = MakeYCbCrShuffles();
    const __m256i ka = Row(matrix, 0), kb = Row(matrix, 1), kc = Row(matrix, 2), kd = Row(matrix, 3);
    const size_t groups = pixels / 8;
    for (size_t g = 0; g < groups; ++g, src += 24, dst += 32) {
        const __m256i px = LoadEightPixels(src);
        __m256i out[2];
        for (int h = 0; h < 2; ++h) {
            __m256i sum = _mm256_add_epi16(Term(px, s.t1[h], ka), Term(px, s.t2[h], kb));
            sum = _mm256_add_epi16(_mm256_add_epi16(sum, Term(px, s.t3[h], kc)), kd);
            out[h] = _mm256_srai_epi16(sum, 2);
        }
        // Per lane: pixels 0-1 then 2-3 (4-5 then 6-7), saturated to 0..255.
        Store32(dst, _mm256_packus_epi16(out[0], out[1]));
    }
    YCbCrToBgrxReference(matrix, src, dst, pixels % 8);
}

TRV_AVX2 void Narrow48To24Avx2(const uint8_t* src, uint8_t* dst, size_t pixels)
{
    const size_t groups = pixels / 16;
    for (size_t g = 0; g < groups; ++g, src += 96, dst += 48) {
        const __m256i a = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), 8);
        const __m256i b = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32)), 8);
        const __m256i c = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 64)), 8);
        // The pack works per lane; the 64-bit permute puts the halves in order.
        Store32(dst, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256i last = _mm256_permute4x64_epi64(_mm256_packus_epi16(c, c), _MM_SHUFFLE(3, 1, 2, 0));
        Store16(dst + 32, _mm256_castsi256_si128(last));
    }
    Narrow48To24Sse2(src, dst, pixels % 16);
}

TRV_AVX2 void UnpackPacked30Avx2(const uint8_t* src, uint8_t* dst48, uint8_t* dst24, size_t pixels)
{
    // Each lane holds four words; its 12 components go out as 8 (pieces A)
    // and 4 (pieces B). High: byte k of the word into the high byte; top: the
    // word's byte 3 into the low byte, scaled so the component's two bits land
    // in bits 6-7.
    alignas(32) char highA[32], topA[32], highB[32], topB[32], narrow[32];
    alignas(32) int16_t scaleA[16], scaleB[16];
    constexpr int16_t kScale[3] = {64, 16, 4};
    for (int lane = 0; lane < 2; ++lane)
        for (int i = 0; i < 8; ++i) {
            const int a = i, b = 8 + i;  // component index within the lane's 12
            char* ha = highA + lane * 16 + 2 * i;
            char* ta = topA + lane * 16 + 2 * i;
            char* hb = highB + lane * 16 + 2 * i;
            char* tb = topB + lane * 16 + 2 * i;
            ha[0] = Z;
            ha[1] = static_cast<char>(4 * (a / 3) + a % 3);
            ta[0] = static_cast<char>(4 * (a / 3) + 3);
            ta[1] = Z;
            scaleA[lane * 8 + i] = kScale[a % 3];
            const bool used = b < 12;
            hb[0] = Z;
            hb[1] = used ? static_cast<char>(4 * (b / 3) + b % 3) : Z;
            tb[0] = used ? static_cast<char>(4 * (b / 3) + 3) : Z;
            tb[1] = Z;
            scaleB[lane * 8 + i] = used ? kScale[b % 3] : 0;
        }
    for (int lane = 0; lane < 2; ++lane)
        for (int i = 0; i < 16; ++i)
            narrow[lane * 16 + i] = i < 12 ? static_cast<char>(4 * (i / 3) + i % 3) : Z;
    const __m256i hA = LoadAligned(highA), tA = LoadAligned(topA), hB = LoadAligned(highB), tB = LoadAligned(topB);
    const __m256i n8 = LoadAligned(narrow), sA = LoadAligned(scaleA), sB = LoadAligned(scaleB);
    const __m256i lowMask = _mm256_set1_epi16(0x00C0);
    // Dwords 0-2 of each lane hold its 12 bytes; close the gap between lanes.
    const __m256i joinLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);

    const size_t groups = pixels / 8;
    for (size_t g = 0; g < groups; ++g, src += 32, dst48 += 48, dst24 += 24) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i a = _mm256_or_si256(
            _mm256_shuffle_epi8(w, hA), _mm256_and_si256(_mm256_mullo_epi16(_mm256_shuffle_epi8(w, tA), sA), lowMask));
        const __m256i b = _mm256_or_si256(
            _mm256_shuffle_epi8(w, hB), _mm256_and_si256(_mm256_mullo_epi16(_mm256_shuffle_epi8(w, tB), sB), lowMask));
        Store16(dst48, _mm256_castsi256_si128(a));
        Store8(dst48 + 16, _mm256_castsi256_si128(b));
        Store16(dst48 + 24, _mm256_extracti128_si256(a, 1));
        Store8(dst48 + 40, _mm256_extracti128_si256(b, 1));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(w, n8), joinLanes);
        Store16(dst24, _mm256_castsi256_si128(bytes));
        Store8(dst24 + 16, _mm256_extracti128_si256(bytes, 1));
    }
    UnpackPacked30Reference(src, dst48, dst24, pixels % 8);
}

TRV_AVX2 void WeighRowAvx2(const uint8_t* src, uint16_t weight, uint16_t* acc, size_t count, bool add)
{
    const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(weight));
    auto* sums = reinterpret_cast<__m256i*>(acc);
    size_t i = 0;
    for (; i + 32 <= count; i += 32, sums += 2) {
        __m256i lo =
            _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))), w);
        __m256i hi = _mm256_mullo_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16))), w);
        if (add) {
            lo = _mm256_add_epi16(lo, _mm256_loadu_si256(sums));
            hi = _mm256_add_epi16(hi, _mm256_loadu_si256(sums + 1));
        }
        _mm256_storeu_si256(sums, lo);
        _mm256_storeu_si256(sums + 1, hi);
    }
    WeighRowReference(src + i, weight, acc + i, count - i, add);
}

// Four taps, as the SSE2 form with one output in each 128-bit lane: the
// weights of two outputs are one 256-bit load and every step stays in-lane.
TRV_AVX2 void ReduceColumnsAvx2(const uint16_t* sums, const uint32_t* first, const uint32_t* weights, size_t span,
                                uint8_t* out, size_t pixels)
{
    if (span != 4) {
        ReduceColumnsReference(sums, first, weights, span, out, pixels);
        return;
    }
    const __m256i round = _mm256_set1_epi32(1 << 23);
    const __m256i spreadLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1, 4, 5, 4,
                                              5, 4, 5, 8, 9, 8, 9);
    const __m256i spreadHi = _mm256_setr_epi8(8, 9, 12, 13, 12, 13, 12, 13, Z, Z, Z, Z, Z, Z, Z, Z, 8, 9, 12, 13, 12,
                                              13, 12, 13, Z, Z, Z, Z, Z, Z, Z, Z);
    // The top byte of each component's 32-bit sum.
    const __m256i topBytes = _mm256_setr_epi8(3, 7, 11, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 3, 7, 11, Z, Z, Z, Z, Z,
                                              Z, Z, Z, Z, Z, Z, Z, Z);
    size_t x = 0;
    // Four bytes stored per output, the fourth overwritten by the next one, so
    // the last output is left to the SSE2 form's three-byte store.
    for (; x + 3 <= pixels; x += 2, weights += 8, out += 6) {
        const uint16_t* s0 = sums + 3 * static_cast<size_t>(first[x]);
        const uint16_t* s1 = sums + 3 * static_cast<size_t>(first[x + 1]);
        const __m256i lo =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s0))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1)), 1);
        const __m256i hi =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0 + 8))),
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s1 + 8)), 1);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
        // Weights per 16-bit lane: w0 w0 w0 w1 w1 w1 w2 w2, and w2 w3 w3 w3.
        const __m256i wLo = _mm256_shuffle_epi8(w, spreadLo);
        const __m256i wHi = _mm256_shuffle_epi8(w, spreadHi);
        const __m256i pl = _mm256_mullo_epi16(lo, wLo), ph = _mm256_mulhi_epu16(lo, wLo);
        const __m256i a = _mm256_unpacklo_epi16(pl, ph), b = _mm256_unpackhi_epi16(pl, ph);
        const __m256i c = _mm256_unpacklo_epi16(_mm256_mullo_epi16(hi, wHi), _mm256_mulhi_epu16(hi, wHi));
        __m256i sum = _mm256_add_epi32(a, round);
        sum = _mm256_add_epi32(sum, _mm256_alignr_epi8(b, a, 12));
        sum = _mm256_add_epi32(sum, _mm256_alignr_epi8(c, b, 8));
        sum = _mm256_add_epi32(sum, _mm256_srli_si256(c, 4));
        const __m256i bytes = _mm256_shuffle_epi8(sum, topBytes);
        _mm_storeu_si32(out, _mm256_castsi256_si128(bytes));
        _mm_storeu_si32(out + 3, _mm256_extracti128_si256(bytes, 1));
    }
    ReduceColumnsSse2(sums, first + x, weights, span, out, pixels - x);
}

}  // namespace trv
