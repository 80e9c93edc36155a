#pragma once
#include "filter/core/HResult.h"
#include "filter/core/MediaTypes.h"

#include <cstdint>

namespace trv::filter {

struct VideoStreamConfigCaps {
    Guid guid;
    uint32_t VideoStandard = 0;
    Size InputSize;
    Size MinCroppingSize;
    Size MaxCroppingSize;
    int32_t CropGranularityX = 0, CropGranularityY = 0;
    int32_t CropAlignX = 0, CropAlignY = 0;
    Size MinOutputSize;
    Size MaxOutputSize;
    int32_t OutputGranularityX = 0, OutputGranularityY = 0;
    int32_t StretchTapsX = 0, StretchTapsY = 0;
    int32_t ShrinkTapsX = 0, ShrinkTapsY = 0;
    int64_t MinFrameInterval = 0;
    int64_t MaxFrameInterval = 0;
    int32_t MinBitsPerSecond = 0;
    int32_t MaxBitsPerSecond = 0;
};

// Size reported for one capabilities record.
inline constexpr int kVideoStreamConfigCapsSize = 128;

// Stream configuration of the source's output: the producer sets the frame
// size here before the stream is negotiated.
class StreamConfig {
public:
    virtual HRESULT SetFormat(const MediaType& type) = 0;
    virtual HRESULT GetFormat(MediaType* type) = 0;
    virtual HRESULT GetNumberOfCapabilities(int* count, int* size) = 0;
    virtual HRESULT GetStreamCaps(int index, MediaType* type, VideoStreamConfigCaps* caps) = 0;

protected:
    ~StreamConfig() = default;
};

// The pin-category property set of the source's output.
class PinPropertySet {
public:
    virtual HRESULT Set(const Guid& set, uint32_t id, const void* instanceData, uint32_t instanceSize, const void* data,
                        uint32_t dataSize) = 0;
    virtual HRESULT Get(const Guid& set, uint32_t id, const void* instanceData, uint32_t instanceSize, void* data,
                        uint32_t dataSize, uint32_t* returned) = 0;
    virtual HRESULT QuerySupported(const Guid& set, uint32_t id, uint32_t* support) = 0;

protected:
    ~PinPropertySet() = default;
};

inline constexpr uint32_t AMPROPERTY_PIN_CATEGORY = 0;
inline constexpr uint32_t KSPROPERTY_SUPPORT_GET = 1;

// What a sample allocator is asked for and grants.
struct AllocatorProperties {
    int32_t cBuffers = 0;
    int32_t cbBuffer = 0;
    int32_t cbAlign = 0;
    int32_t cbPrefix = 0;
};

class SampleAllocator {
public:
    virtual ~SampleAllocator() = default;
    virtual HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) = 0;
};

}  // namespace trv::filter
