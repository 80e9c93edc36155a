#pragma once
// What the vector stream merges share: a plan repeats every group of output
// bytes (a whole number of vectors and of unit rounds), so a merge runs
// whole groups and leaves the rest to the unit copy.
#include <cstddef>
#include <cstdint>

#include "device/kernels/StreamMergeKernels.h"

namespace trv::dev::kernels {

constexpr int Gcd(int a, int b)
{
    return b == 0 ? a : Gcd(b, a % b);
}

// Merges `groups` groups with Kernel::Group(src, dest), which writes
// Plan::kGroupBytes from Plan::kStreamBytes of every stream, then the units
// left. Inlined into the caller, so that the group runs with the caller's
// instruction set.
template <class Kernel, class Plan, int Unit, int Streams>
[[gnu::always_inline]] inline void MergeGroups(const uint8_t* const* streams, uint8_t* dest, size_t units,
                                               size_t groups)
{
    const uint8_t* src[Streams];
    for (int s = 0; s < Streams; ++s)
        src[s] = streams[s];
    for (size_t g = 0; g < groups; ++g) {
        Kernel::Group(src, dest);
        for (int s = 0; s < Streams; ++s)
            src[s] += Plan::kStreamBytes;
        dest += Plan::kGroupBytes;
    }
    MergeStreamsUnitCopy(src, Streams, Unit, dest, units - groups * Plan::kUnitsPerGroup);
}

}  // namespace trv::dev::kernels
