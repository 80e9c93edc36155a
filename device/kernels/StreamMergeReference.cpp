#include "device/kernels/StreamMergeKernels.h"

namespace trv::dev {

namespace kernels {

void MergeStreamsReference(const uint8_t* const* streams, int streamCount, int unitBytes, uint8_t* dest, size_t units)
{
    const size_t unit = static_cast<size_t>(unitBytes);
    for (size_t k = 0; k < units; ++k)
        for (int s = 0; s < streamCount; ++s)
            for (size_t b = 0; b < unit; ++b)
                *dest++ = streams[s][k * unit + b];
}

}  // namespace kernels

}  // namespace trv::dev
