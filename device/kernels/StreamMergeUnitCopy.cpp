#include <cstring>

#include "device/kernels/StreamMergeKernels.h"

namespace trv::dev {

namespace kernels {
namespace {

// A fixed-size copy per unit: the compiler turns each into one or two moves.
template <int Unit, int Streams>
void MergeUnits(const uint8_t* const* streams, uint8_t* dest, size_t units)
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

template <int Streams>
void MergeUnitsOf(int unitBytes, const uint8_t* const* streams, uint8_t* dest, size_t units)
{
    switch (unitBytes) {
        case 3:
            return MergeUnits<3, Streams>(streams, dest, units);
        case 4:
            return MergeUnits<4, Streams>(streams, dest, units);
        case 6:
            return MergeUnits<6, Streams>(streams, dest, units);
        case 8:
            return MergeUnits<8, Streams>(streams, dest, units);
        case 12:
            return MergeUnits<12, Streams>(streams, dest, units);
        case 16:
            return MergeUnits<16, Streams>(streams, dest, units);
        default:
            return MergeStreamsReference(streams, Streams, unitBytes, dest, units);
    }
}

}  // namespace

void MergeStreamsUnitCopy(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units)
{
    if (streamCount == 2)
        MergeUnitsOf<2>(unitBytes, streams, dest, units);
    else if (streamCount == 4)
        MergeUnitsOf<4>(unitBytes, streams, dest, units);
    else
        MergeStreamsReference(streams, streamCount, unitBytes, dest, units);
}

}  // namespace kernels

}  // namespace trv::dev
