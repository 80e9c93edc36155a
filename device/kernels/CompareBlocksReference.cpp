#include "device/kernels/CompareBlockKernels.h"

namespace trv::dev {

namespace kernels {

void CompareTailReference(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                          const uint8_t byteMasks[3], bool subtract, CompareBlockResult& result)
{
    uint32_t ors[3] = {};
    for (size_t p = 0; p < n; ++p) {
        for (int k = 0; k < 3; ++k) {
            const size_t i = p * 3 + static_cast<size_t>(k);
            const uint8_t d = subtract ? static_cast<uint8_t>(frameA[i] - frameB[i])
                                       : static_cast<uint8_t>((frameA[i] ^ frameB[i]) & byteMasks[k]);
            diff[i] = d;
            if (d != 0)
                ++result.counts[k];
            ors[k] |= d;
        }
    }
    if (!subtract)
        for (int k = 0; k < 3; ++k)
            result.bits[k] |= ors[k] << 8;
    result.countSum = result.counts[0] + result.counts[1] + result.counts[2];
    result.pixels += n;
}

CompareBlockResult CompareXorBlockReference(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                            const uint8_t byteMasks[3])
{
    CompareBlockResult result{};
    CompareTailReference(frameA, frameB, diff, n, byteMasks, false, result);
    return result;
}

CompareBlockResult CompareSubtractBlockReference(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n)
{
    const uint8_t none[3] = {};
    CompareBlockResult result{};
    CompareTailReference(frameA, frameB, diff, n, none, true, result);
    return result;
}

}  // namespace kernels

}  // namespace trv::dev
