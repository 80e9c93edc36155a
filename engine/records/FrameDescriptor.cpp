#include "engine/records/FrameDescriptor.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#include "trvapi32_props.h"

namespace trv {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define TRV_FRAME_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRV_FRAME_HEAP_ONLY 1
#endif
#endif

#ifndef TRV_FRAME_HEAP_ONLY
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}
#endif

}  // namespace

// A frame buffer is megabytes that the capture fills and the ring's workers
// read whole, and the ring makes new ones as it grows. On 4 KiB pages a
// 1080p frame takes some 1500 page faults to fill the first time and as many
// TLB entries each time it is read; on huge pages a handful. Buffers of at
// least a huge page therefore get a mapping of their own, aligned to one and
// marked for huge pages (where the system has none, small pages serve).
// Address-sanitizer builds keep heap buffers so that overruns are caught.
FrameDescriptor::Buffer FrameDescriptor::AllocateBuffer(std::size_t bytes)
{
#ifndef TRV_FRAME_HEAP_ONLY
    if (bytes >= kHugePage) {
        std::size_t length = RoundUp(bytes, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
        // Picture sizes mostly end just short of a huge page (a 1080p RGB
        // frame is 2.97 of them): a tail in small pages would cost hundreds
        // of faults for the sake of a few kilobytes.
        if (const std::size_t whole = RoundUp(length, kHugePage); whole - length <= length / 8)
            length = whole;
        const std::size_t reserved = length + kHugePage;
        void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        auto* start = static_cast<uint8_t*>(mapped);
        auto* aligned = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
        if (aligned > start)
            ::munmap(start, static_cast<std::size_t>(aligned - start));
        const std::size_t tail = reserved - static_cast<std::size_t>(aligned - start) - length;
        if (tail > 0)
            ::munmap(aligned + length, tail);
        ::madvise(aligned, length, MADV_HUGEPAGE);
        return Buffer(aligned, FrameBufferRelease{length});
    }
#endif
    return Buffer(new uint8_t[bytes], FrameBufferRelease{});
}

void FrameBufferRelease::operator()(uint8_t* buffer) const noexcept
{
    if (mappedBytes > 0)
        ::munmap(buffer, mappedBytes);
    else
        delete[] buffer;
}

void FrameDescriptor::AllocateBuffers(int32_t newWidth, int32_t newHeight, int32_t newBlockSize, int32_t newPixelFormat)
{
    ReleaseBuffers();
    const std::size_t pixels = static_cast<std::size_t>(newWidth > 0 ? newWidth : 0) * (newHeight > 0 ? newHeight : 0);
    const std::size_t raw = static_cast<std::size_t>(newBlockSize > 0 ? newBlockSize : 0) + 16;
    std::size_t bytes = raw;
    // Left unset: a capture or conversion fills the buffers before anyone
    // reads them, and status frames clear what they show.
    rawStorage_ = AllocateBuffer(raw);
    rawBlock = rawStorage_.get();
    if (newPixelFormat == PIXEL_FORMAT_RGB24) {
        pixels24 = rawBlock;
    } else {
        storage24_ = AllocateBuffer(pixels * 3);
        pixels24 = storage24_.get();
        bytes += pixels * 3;
    }
    if (newPixelFormat == PIXEL_FORMAT_RGB48) {
        pixels48 = rawBlock;
    } else if (newPixelFormat != PIXEL_FORMAT_RGB24) {
        storage48_ = AllocateBuffer(pixels * 6);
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
