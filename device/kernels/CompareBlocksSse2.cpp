// SSE2 compare kernels. A group is 16 pixels: three vectors of 16 bytes. Per-byte
// "equal" flags are summed in 8-bit lanes, which are folded into the totals
// every 255 groups at most so that no lane wraps; the last pixels that do not
// fill a group go through the byte-wise rules.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

#include "device/kernels/CompareBlockKernels.h"

namespace trv::dev {

namespace kernels {
namespace {

constexpr size_t kWidth = 16;
constexpr size_t kGroupBytes = 3 * kWidth;
constexpr size_t kGroupPixels = kWidth;
constexpr size_t kMaxBatch = 255;

template <bool Subtract>
inline __m128i Difference(__m128i a, __m128i b, __m128i mask)
{
    if constexpr (Subtract)
        return _mm_sub_epi8(a, b);
    else
        return _mm_and_si128(_mm_xor_si128(a, b), mask);
}

template <bool Subtract>
CompareBlockResult Compare(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                           const uint8_t byteMasks[3])
{
    alignas(kWidth) uint8_t pattern[kGroupBytes];
    for (size_t i = 0; i < kGroupBytes; ++i)
        pattern[i] = byteMasks[i % 3];
    __m128i mask[3];
    __m128i ors[3];
    for (size_t v = 0; v < 3; ++v) {
        mask[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + v * kWidth));
        ors[v] = _mm_setzero_si128();
    }
    const __m128i zero = _mm_setzero_si128();

    CompareBlockResult result{};
    size_t groups = n / kGroupPixels;
    result.pixels = groups * kGroupPixels;
    while (groups > 0) {
        const size_t batch = std::min(groups, kMaxBatch);
        __m128i equal[3] = {zero, zero, zero};
        for (size_t g = 0; g < batch; ++g) {
            for (size_t v = 0; v < 3; ++v) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frameA + v * kWidth));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frameB + v * kWidth));
                const __m128i d = Difference<Subtract>(a, b, mask[v]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(diff + v * kWidth), d);
                equal[v] = _mm_sub_epi8(equal[v], _mm_cmpeq_epi8(d, zero));
                if constexpr (!Subtract)
                    ors[v] = _mm_or_si128(ors[v], d);
            }
            frameA += kGroupBytes;
            frameB += kGroupBytes;
            diff += kGroupBytes;
        }
        alignas(kWidth) uint8_t lanes[kGroupBytes];
        for (size_t v = 0; v < 3; ++v)
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + v * kWidth), equal[v]);
        for (size_t i = 0; i < kGroupBytes; ++i)
            result.counts[i % 3] += batch - lanes[i];
        groups -= batch;
    }
    if constexpr (!Subtract) {
        alignas(kWidth) uint8_t lanes[kGroupBytes];
        for (size_t v = 0; v < 3; ++v)
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + v * kWidth), ors[v]);
        for (size_t i = 0; i < kGroupBytes; ++i)
            result.bits[i % 3] |= static_cast<uint32_t>(lanes[i]) << 8;
    }
    CompareTailReference(frameA, frameB, diff, n % kGroupPixels, byteMasks, Subtract, result);
    return result;
}

}  // namespace

CompareBlockResult CompareXorBlockSse2(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                       const uint8_t byteMasks[3])
{
    return Compare<false>(frameA, frameB, diff, n, byteMasks);
}

CompareBlockResult CompareSubtractBlockSse2(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n)
{
    const uint8_t none[3] = {};
    return Compare<true>(frameA, frameB, diff, n, none);
}

}  // namespace kernels

}  // namespace trv::dev
