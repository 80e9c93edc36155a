#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "device/kernels/CpuFeatures.h"
#include "device/kernels/FrameCompare.h"

namespace trv::dev {

namespace kernels {

using CompareXorFn = CompareBlockResult (*)(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                            const uint8_t byteMasks[3]);
using CompareSubtractFn = CompareBlockResult (*)(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n);

CompareBlockResult CompareXorBlockReference(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                            const uint8_t byteMasks[3]);
CompareBlockResult CompareSubtractBlockReference(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n);
CompareBlockResult CompareXorBlockSse2(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                       const uint8_t byteMasks[3]);
CompareBlockResult CompareSubtractBlockSse2(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n);
CompareBlockResult CompareXorBlockAvx2(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                       const uint8_t byteMasks[3]);
CompareBlockResult CompareSubtractBlockAvx2(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n);

// Adds the per-byte counts and OR values of the last pixels (those a vector
// loop leaves over) to result, by the same rules as the vector loop.
void CompareTailReference(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                          const uint8_t byteMasks[3], bool subtract, CompareBlockResult& result);

struct CompareBlockVariant {
    const char* name;
    bool (*available)();
    CompareXorFn xorBlock;
    CompareSubtractFn subtractBlock;
};

inline constexpr CompareBlockVariant kCompareReference{"reference", AlwaysAvailable, CompareXorBlockReference,
                                                       CompareSubtractBlockReference};
inline constexpr CompareBlockVariant kCompareSse2{"sse2", AlwaysAvailable, CompareXorBlockSse2,
                                                  CompareSubtractBlockSse2};
inline constexpr CompareBlockVariant kCompareAvx2{"avx2", CpuHasAvx2, CompareXorBlockAvx2, CompareSubtractBlockAvx2};

inline constexpr std::array<CompareBlockVariant, 3> kCompareBlockVariants{kCompareReference, kCompareSse2,
                                                                          kCompareAvx2};

}  // namespace kernels

}  // namespace trv::dev
