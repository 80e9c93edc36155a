#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "device/kernels/CpuFeatures.h"

namespace trv::dev {

namespace kernels {

// One implementation of the stream interleave: for k = 0 to units - 1, unit k of
// streams[0], ..., streams[streamCount - 1] goes to dest in that order.
// streamCount is 2 or 4; unitBytes is 3, 4, 6, 8, 12 or 16.
using StreamMergeFn = void (*)(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest,
                               size_t units);

void MergeStreamsReference(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units);
void MergeStreamsUnitCopy(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units);
void MergeStreamsAvx2(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units);

struct StreamMergeVariant {
    const char* name;
    bool (*available)();
    StreamMergeFn merge;
};

inline constexpr std::array<StreamMergeVariant, 3> kStreamMergeVariants{{
    {"reference", AlwaysAvailable, MergeStreamsReference},
    {"unitcopy", AlwaysAvailable, MergeStreamsUnitCopy},
    {"avx2", CpuHasAvx2, MergeStreamsAvx2},
}};

using UnitMergeFn = void (*)(const uint8_t* const* streams, uint8_t* dest, size_t units);

template <template <int, int> class Kernel, int Streams>
UnitMergeFn KernelForUnit(int unitBytes)
{
    switch (unitBytes) {
        case 3:
            return Kernel<3, Streams>::Merge;
        case 4:
            return Kernel<4, Streams>::Merge;
        case 6:
            return Kernel<6, Streams>::Merge;
        case 8:
            return Kernel<8, Streams>::Merge;
        case 12:
            return Kernel<12, Streams>::Merge;
        case 16:
            return Kernel<16, Streams>::Merge;
        default:
            return nullptr;
    }
}

// Runs Kernel<unit, streams>::Merge for the unit sizes and stream counts a
// variant is built for, the reference for any other.
template <template <int, int> class Kernel>
void DispatchStreamMerge(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units)
{
    const UnitMergeFn fn = streamCount == 2   ? KernelForUnit<Kernel, 2>(unitBytes)
                           : streamCount == 4 ? KernelForUnit<Kernel, 4>(unitBytes)
                                              : nullptr;
    if (fn != nullptr)
        fn(streams, dest, units);
    else
        MergeStreamsReference(streams, streamCount, unitBytes, dest, units);
}

// The fastest variant this processor runs.
StreamMergeFn BestStreamMerge();

}  // namespace kernels

}  // namespace trv::dev
