#include <cstring>

#include "device/kernels/StreamMergeKernels.h"

namespace trv::dev {

namespace kernels {
namespace {

// A fixed-size copy per unit: the compiler turns each into one or two moves.
template <int Unit, int Streams>
struct MergeUnits {
    static void Merge(const uint8_t* const* streams, uint8_t* dest, size_t units);
};

template <int Unit, int Streams>
void MergeUnits<Unit, Streams>::Merge(const uint8_t* const* streams, uint8_t* dest, size_t units)
{
    const uint8_t* src[Streams];
    for (int s = 0; s < Streams; ++s)
        src[s] = streams[s];
    for (size_t k = 0; k < units; ++k) {
        for (int s = 0; s < Streams; ++s) {
            std::memcpy(dest, src[s], Unit);
            src[s] += Unit;
            dest += Unit;
        }
    }
}

}  // namespace

void MergeStreamsUnitCopy(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units)
{
    DispatchStreamMerge<MergeUnits>(streams, streamCount, unitBytes, dest, units);
}

}  // namespace kernels

}  // namespace trv::dev
