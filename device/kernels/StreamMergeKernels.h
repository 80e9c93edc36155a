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
void MergeStreamsAvx512(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units);

struct StreamMergeVariant {
    const char* name;
    bool (*available)();
    StreamMergeFn merge;
};

inline constexpr std::array<StreamMergeVariant, 4> kStreamMergeVariants{{
    {"reference", AlwaysAvailable, MergeStreamsReference},
    {"unitcopy", AlwaysAvailable, MergeStreamsUnitCopy},
    {"avx2", CpuHasAvx2, MergeStreamsAvx2},
    {"avx512vbmi", CpuHasAvx512Vbmi, MergeStreamsAvx512},
}};

// The fastest variant this processor runs.
StreamMergeFn BestStreamMerge();

}  // namespace kernels

}  // namespace trv::dev
