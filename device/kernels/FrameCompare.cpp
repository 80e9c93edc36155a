#include "device/kernels/FrameCompare.h"

#include <cstdint>

#include "device/kernels/CompareBlockKernels.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

const kernels::CompareBlockVariant& BestVariant()
{
    static const kernels::CompareBlockVariant& best =
        kernels::CpuHasAvx2() ? kernels::kCompareAvx2 : kernels::kCompareSse2;
    return best;
}

// Component (0 R, 1 G, 2 B) of byte k of a pixel for each channel order.
constexpr int kComponentOfByte[2][3] = {
    {0, 1, 2},  // channel order 1: R, G, B
    {2, 1, 0},  // channel order 2: B, G, R
};

bool ValidChannelOrder(int32_t channelOrder)
{
    return channelOrder == 1 || channelOrder == 2;
}

// The pixel count of a frame, or -1 when the sizes make no frame. A product
// that overflows 32 bits would make the count meaningless.
int64_t PixelCount(int width, int height)
{
    if (width <= 0 || height <= 0)
        return -1;
    const int64_t n = static_cast<int64_t>(width) * height;
    return n > INT32_MAX ? -1 : n;
}

void AddToStatistics(const CompareBlockResult& r, int32_t channelOrder, CompareStatistics& s)
{
    uint64_t counts[3] = {};
    uint32_t bits[3] = {};
    for (int k = 0; k < 3; ++k) {
        const int component = kComponentOfByte[channelOrder - 1][k];
        counts[component] = r.counts[k];
        bits[component] = r.bits[k];
    }
    s.pixelsR += counts[0];
    s.pixelsG += counts[1];
    s.pixelsB += counts[2];
    s.pixelsTotal += r.pixels;
    s.bitsR |= bits[0];
    s.bitsG |= bits[1];
    s.bitsB |= bits[2];
    if (counts[0] != 0 || counts[1] != 0 || counts[2] != 0)
        ++s.framesFailed;
    if (counts[0] != 0)
        ++s.framesR;
    if (counts[1] != 0)
        ++s.framesG;
    if (counts[2] != 0)
        ++s.framesB;
}

// Shared front of both operations: checks what the operation itself needs
// before any pixel is touched.
int CheckOperation(const CompareSettings& settings, int width, int height, const void* frameA, const void* frameB,
                   void* diff, int64_t& n)
{
    if (!ValidChannelOrder(settings.channelOrder))
        return ERR_INVALID_PARAMETER;
    n = PixelCount(width, height);
    if (n < 0)
        return ERR_INVALID_PARAMETER;
    if (n > 0 && (frameA == nullptr || frameB == nullptr || diff == nullptr))
        return ERR_ACCESS_VIOLATION;
    return ERR_NONE;
}

uint8_t HighByte(int32_t mask)
{
    return static_cast<uint8_t>((static_cast<uint32_t>(mask) >> 8) & 0xFF);
}

}  // namespace

CompareBlockResult CompareXorBlock(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n,
                                   const uint8_t byteMasks[3])
{
    return BestVariant().xorBlock(frameA, frameB, diff, n, byteMasks);
}

CompareBlockResult CompareSubtractBlock(const uint8_t* frameA, const uint8_t* frameB, uint8_t* diff, size_t n)
{
    return BestVariant().subtractBlock(frameA, frameB, diff, n);
}

int CompareFrameXor(const CompareSettings& settings, int width, int height, const void* frameA, const void* frameB,
                    void* diff, CompareStatistics& statistics)
{
    int64_t n = 0;
    if (const int rc = CheckOperation(settings, width, height, frameA, frameB, diff, n); rc != ERR_NONE)
        return rc;
    const int32_t componentMasks[3] = {settings.maskR, settings.maskG, settings.maskB};
    uint8_t byteMasks[3];
    for (int k = 0; k < 3; ++k)
        byteMasks[k] = HighByte(componentMasks[kComponentOfByte[settings.channelOrder - 1][k]]);
    const CompareBlockResult r =
        CompareXorBlock(static_cast<const uint8_t*>(frameA), static_cast<const uint8_t*>(frameB),
                        static_cast<uint8_t*>(diff), static_cast<size_t>(n), byteMasks);
    AddToStatistics(r, settings.channelOrder, statistics);
    return ERR_NONE;
}

int CompareFrameSubtract(const CompareSettings& settings, int width, int height, const void* frameA, const void* frameB,
                         void* diff, CompareStatistics& statistics)
{
    int64_t n = 0;
    if (const int rc = CheckOperation(settings, width, height, frameA, frameB, diff, n); rc != ERR_NONE)
        return rc;
    const CompareBlockResult r =
        CompareSubtractBlock(static_cast<const uint8_t*>(frameA), static_cast<const uint8_t*>(frameB),
                             static_cast<uint8_t*>(diff), static_cast<size_t>(n));
    AddToStatistics(r, settings.channelOrder, statistics);
    return ERR_NONE;
}

int CompareFrames(const CompareSettings& settings, int width, int height, const void* frameA, const void* frameB,
                  void* diff, CompareStatistics& statistics)
{
    const auto misaligned = [](const void* p) { return (reinterpret_cast<uintptr_t>(p) & 7) != 0; };
    if (misaligned(frameA) || misaligned(frameB) || misaligned(diff))
        return ERR_INVALID_PARAMETER;
    const int64_t n = PixelCount(width, height);
    if (n < 8)
        return ERR_INVALID_PARAMETER;
    if (settings.maskR == 0 && settings.maskG == 0 && settings.maskB == 0)
        return ERR_NONE;
    switch (settings.operation) {
        case 1:
            return CompareFrameXor(settings, width, height, frameA, frameB, diff, statistics);
        case 2:
            return CompareFrameSubtract(settings, width, height, frameA, frameB, diff, statistics);
        default:
            return ERR_INVALID_PARAMETER;
    }
}

}  // namespace trv::dev
