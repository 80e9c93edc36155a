// AVX2 compare kernels. A group is 32 pixels: three vectors of 32 bytes. Per-byte
// "equal" flags are summed in 8-bit lanes, which are folded into the totals
// every 255 groups at most so that no lane wraps; the last pixels that do not
// fill a group go through the byte-wise rules.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "device/kernels/CompareBlockKernels.h"

#define TRV_AVX2 __attribute__((target("avx2")))

namespace trv::dev {

namespace kernels {
namespace {

constexpr size_t kWidth = 32;
constexpr size_t kGroupBytes = 3 * kWidth;
constexpr size_t kGroupPixels = kWidth;
constexpr size_t kMaxBatch = 255;

template <bool Subtract>
TRV_AVX2 inline __m256i Difference(__m256i a, __m256i b, __m256i mask)
{
    if constexpr (Subtract)
        return _mm256_sub_epi8(a, b);
    else
        return _mm256_and_si256(_mm256_xor_si256(a, b), mask);
}

template <bool Subtract>
TRV_AVX2 CompareBlockResult Compare(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                    const uint8_t byteMasks[3])
{
    alignas(kWidth) uint8_t pattern[kGroupBytes];
    for (size_t i = 0; i < kGroupBytes; ++i)
        pattern[i] = byteMasks[i % 3];
    __m256i mask[3];
    __m256i ors[3];
    for (size_t v = 0; v < 3; ++v) {
        mask[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(pattern + v * kWidth));
        ors[v] = _mm256_setzero_si256();
    }
    const __m256i zero = _mm256_setzero_si256();

    CompareBlockResult result{};
    size_t groups = n / kGroupPixels;
    result.pixels = groups * kGroupPixels;
    while (groups > 0) {
        const size_t batch = std::min(groups, kMaxBatch);
        __m256i equal[3] = {zero, zero, zero};
        for (size_t g = 0; g < batch; ++g) {
            for (size_t v = 0; v < 3; ++v) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frameA + v * kWidth));
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frameB + v * kWidth));
                const __m256i d = Difference<Subtract>(a, b, mask[v]);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(diff + v * kWidth), d);
                equal[v] = _mm256_sub_epi8(equal[v], _mm256_cmpeq_epi8(d, zero));
                if constexpr (!Subtract)
                    ors[v] = _mm256_or_si256(ors[v], d);
            }
            frameA += kGroupBytes;
            frameB += kGroupBytes;
            diff += kGroupBytes;
        }
        alignas(kWidth) uint8_t lanes[kGroupBytes];
        for (size_t v = 0; v < 3; ++v)
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + v * kWidth), equal[v]);
        for (size_t i = 0; i < kGroupBytes; ++i)
            result.counts[i % 3] += batch - lanes[i];
        groups -= batch;
    }
    if constexpr (!Subtract) {
        alignas(kWidth) uint8_t lanes[kGroupBytes];
        for (size_t v = 0; v < 3; ++v)
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + v * kWidth), ors[v]);
        for (size_t i = 0; i < kGroupBytes; ++i)
            result.bits[i % 3] |= static_cast<uint32_t>(lanes[i]) << 8;
    }
    CompareTailReference(frameA, frameB, diff, n % kGroupPixels, byteMasks, Subtract, result);
    return result;
}

}  // namespace

TRV_AVX2 CompareBlockResult CompareXorBlockAvx2(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                                const uint8_t byteMasks[3])
{
    return Compare<false>(frameA, frameB, diff, n, byteMasks);
}

TRV_AVX2 CompareBlockResult CompareSubtractBlockAvx2(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff,
                                                     size_t n)
{
    const uint8_t none[3] = {};
    return Compare<true>(frameA, frameB, diff, n, none);
}

}  // namespace kernels

}  // namespace trv::dev
