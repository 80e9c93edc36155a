#include "engine/records/FrameDescriptor.h"

#include "trvapi32_props.h"

namespace trv {

void FrameDescriptor::AllocateBuffers(int32_t newWidth, int32_t newHeight, int32_t newBlockSize, int32_t newPixelFormat)
{
    ReleaseBuffers();
    const std::size_t pixels = static_cast<std::size_t>(newWidth > 0 ? newWidth : 0) * (newHeight > 0 ? newHeight : 0);
    const std::size_t raw = static_cast<std::size_t>(newBlockSize > 0 ? newBlockSize : 0) + 16;
    std::size_t bytes = raw;
    // Left unset: a capture or conversion fills the buffers before anyone
    // reads them, and status frames clear what they show.
    rawStorage_ = std::make_unique_for_overwrite<uint8_t[]>(raw);
    rawBlock = rawStorage_.get();
    if (newPixelFormat == PIXEL_FORMAT_RGB24) {
        pixels24 = rawBlock;
    } else {
        storage24_ = std::make_unique_for_overwrite<uint8_t[]>(pixels * 3);
        pixels24 = storage24_.get();
        bytes += pixels * 3;
    }
    if (newPixelFormat == PIXEL_FORMAT_RGB48) {
        pixels48 = rawBlock;
    } else if (newPixelFormat != PIXEL_FORMAT_RGB24) {
        storage48_ = std::make_unique_for_overwrite<uint8_t[]>(pixels * 6);
        pixels48 = storage48_.get();
        bytes += pixels * 6;
    }
    width = newWidth;
    height = newHeight;
    blockSize = newBlockSize;
    allocatedBytes = static_cast<int64_t>(bytes);
}

void FrameDescriptor::ReleaseBuffers() noexcept
{
    rawBlock = pixels24 = pixels48 = nullptr;
    rawStorage_.reset();
    storage24_.reset();
    storage48_.reset();
    allocatedBytes = 0;
}

}  // namespace trv
