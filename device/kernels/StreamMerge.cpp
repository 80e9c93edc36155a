#include "device/kernels/StreamMerge.h"

#include <cstddef>
#include <cstdint>

#include "device/kernels/StreamMergeKernels.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace kernels {

StreamMergeFn BestStreamMerge()
{
    static const StreamMergeFn best = CpuHasAvx2() ? MergeStreamsAvx2 : MergeStreamsUnitCopy;
    return best;
}

}  // namespace kernels

namespace {

bool ValidPixelSize(int bytesPerPixel)
{
    return bytesPerPixel == 3 || bytesPerPixel == 4 || bytesPerPixel == 6 || bytesPerPixel == 8;
}

// Checks the arguments shared by both merges and runs the interleave.
int MergeStreams(uint32_t mode, int bytesPerPixel, const void* const* streams, int streamCount, void* dest, int width,
                 int lines)
{
    if (mode != MERGE_MODE_SINGLE && mode != MERGE_MODE_PAIRS)
        return ERR_INVALID_PARAMETER;
    if (!ValidPixelSize(bytesPerPixel))
        return ERR_INVALID_PARAMETER;
    // Negative sizes would make a huge unsigned count out of a small product.
    if (width < 0 || lines < 0)
        return ERR_INVALID_PARAMETER;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(lines);
    // Whole pairs in every stream, so each pass of the merge is complete.
    if (pixels % 2 != 0)
        return ERR_INVALID_PARAMETER;
    if (pixels > PTRDIFF_MAX / (static_cast<uint64_t>(bytesPerPixel) * streamCount))
        return ERR_INVALID_PARAMETER;
    if (pixels == 0)
        return ERR_NONE;
    const uint8_t* src[4] = {};
    for (int s = 0; s < streamCount; ++s) {
        if (streams[s] == nullptr)
            return ERR_ACCESS_VIOLATION;
        src[s] = static_cast<const uint8_t*>(streams[s]);
    }
    if (dest == nullptr)
        return ERR_ACCESS_VIOLATION;

    const bool pairs = mode == MERGE_MODE_PAIRS;
    const int unitBytes = pairs ? 2 * bytesPerPixel : bytesPerPixel;
    const size_t units = static_cast<size_t>(pairs ? pixels / 2 : pixels);
    kernels::BestStreamMerge()(src, streamCount, unitBytes, static_cast<uint8_t*>(dest), units);
    return ERR_NONE;
}

}  // namespace

int MergeTwoStreams(uint32_t mode, int bytesPerPixel, const void* stream0, const void* stream1, void* dest, int width,
                    int lines)
{
    const void* streams[2] = {stream0, stream1};
    return MergeStreams(mode, bytesPerPixel, streams, 2, dest, width, lines);
}

int MergeFourStreams(uint32_t mode, int bytesPerPixel, const void* stream0, const void* stream1, const void* stream2,
                     const void* stream3, void* dest, int width, int lines)
{
    const void* streams[4] = {stream0, stream1, stream2, stream3};
    return MergeStreams(mode, bytesPerPixel, streams, 4, dest, width, lines);
}

}  // namespace trv::dev
