/*
 * Bundles the reference, SSE2 and AVX2 kernels into constant variant tables, lists them for
 * callers that check each one's available() and picks one for everyday use. SSE2 and reference
 * report themselves always available, while AVX2 depends on a processor probe that runs once.
 */
#include "engine/display/PixelKernels.h"

namespace trv {
namespace {

bool Always()
{
    return true;
}

constexpr PixelKernelVariant kReference{"reference",           Always,
                                        RgbToBgrxReference,    YCbCrToBgrxReference,
                                        Narrow48To24Reference, UnpackPacked30Reference,
                                        WeighRowReference,     ReduceColumnsReference};
constexpr PixelKernelVariant kSse2{"sse2",          Always,           RgbToBgrxSse2,
                                   YCbCrToBgrxSse2, Narrow48To24Sse2, UnpackPacked30Sse2,
                                   WeighRowSse2,    ReduceColumnsSse2};
constexpr PixelKernelVariant kAvx2{"avx2",           CpuRunsAvx2,        RgbToBgrxAvx2, YCbCrToBgrxAvx2,
                                   Narrow48To24Avx2, UnpackPacked30Avx2, WeighRowAvx2,  ReduceColumnsAvx2};
// Order matters: AllPixelKernels promises the reference first.
constexpr const PixelKernelVariant* kAll[] = {&kReference, &kSse2, &kAvx2};

}  // namespace

bool CpuRunsAvx2()
{
    // The static's initializer runs once, on the first call, so later calls skip the probe.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

const PixelKernelVariant& BestPixelKernels()
{
    // Fixed at first call; without AVX2 it falls back to SSE2, never to the reference.
    static const PixelKernelVariant& best = CpuRunsAvx2() ? kAvx2 : kSse2;
    return best;
}

std::span<const PixelKernelVariant* const> AllPixelKernels()
{
    return kAll;
}

}  // namespace trv
