#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace trv {

// The flags of a frame, in one enumeration so that they combine freely.
enum : uint32_t {
    // Action bits; each worker clears its own bit when done.
    FRAME_DISPLAY = 0x01,   // show in the preview (Display)
    FRAME_RECORD = 0x02,    // write to a file (Saver)
    FRAME_SNAPSHOT = 0x04,  // make a snapshot (set and cleared by the Saver)
    FRAME_COMPARE = 0x10,   // pixel compare (Compare)
    FRAME_CONVERT = 0x20,   // convert the pixels (Conversion)

    // The action bits the grab worker stamps on captured frames.
    FRAME_MODE_LIVE = 0x21,
    FRAME_MODE_RECORD = 0x23,
    FRAME_MODE_PIXEL_COMPARE = 0x31,

    // Frame kinds, bits 28-30. Status frames carry a kind and no action bit;
    // they are black, 24 bits per pixel, RGB.
    FRAME_KIND_MASK = 0x70000000,
    FRAME_KIND_VIDEO = 0x10000000,
    FRAME_KIND_BAD_COLOR_SPACE = 0x20000000,  // the link's colour format or depth has no pixel format
    FRAME_KIND_IDLE = 0x30000000,             // no source bound
    FRAME_KIND_SIZE_CHANGED = 0x40000000,     // capture stopped because the image size changed
    FRAME_KIND_NO_SIGNAL = 0x50000000,
    FRAME_KIND_PIXEL_CLOCK = 0x70000000,  // capture start refused: pixel clock out of range
};

// Colour spaces of frames and snapshots. Pixel buffers hold three components
// per pixel: R, G, B for RGB and Cr, Y, Cb for both YCbCr spaces.
enum : int32_t {
    COLOR_SPACE_RGB = 0,
    COLOR_SPACE_YCBCR444 = 1,
    COLOR_SPACE_YCBCR422 = 2,
};

// Frees a frame buffer the way the frame made it.
struct FrameBufferRelease {
    std::size_t mappedBytes = 0;  // the buffer's own mapping; 0 for a heap buffer
    void operator()(uint8_t* buffer) const noexcept;
};

// The frame record of the video ring: owned by the grab worker and lent
// around the ring, never copied. Rows run top first without gaps; 48-bit
// pixels hold 16-bit little-endian components.
struct FrameDescriptor {
    // The capture block as the device library delivers it (block size + 16 bytes).
    uint8_t* rawBlock = nullptr;
    // 8 bits per component: the raw block itself for PIXEL_FORMAT_RGB24,
    // otherwise a buffer of its own.
    uint8_t* pixels24 = nullptr;
    // 16 bits per component: the raw block itself for PIXEL_FORMAT_RGB48,
    // none for PIXEL_FORMAT_RGB24, otherwise a buffer of its own.
    uint8_t* pixels48 = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelFormat = 0;   // PIXEL_FORMAT_* of the capture
    uint32_t blockStatus = 0;  // CAPTURE_STATUS_* of the block
    uint32_t frameNumber = 0;  // 1 for the first frame after each capture start
    int32_t colorSpace = COLOR_SPACE_RGB;
    int32_t blockSize = 0;  // what the raw block was sized for, without the spare bytes
    uint32_t flags = 0;     // FRAME_* action bits and FRAME_KIND_*
    int64_t allocatedBytes = 0;
    int16_t bitsPerPixel = 0;  // 3 x the link's bits per colour; 24 for status frames

    uint32_t Kind() const noexcept { return flags & FRAME_KIND_MASK; }
    // The 8-bit pixels: the 24-bit buffer, or the raw block when there is none.
    uint8_t* Pixels8() const noexcept { return pixels24 ? pixels24 : rawBlock; }
    // True when the 24-bit pixels live apart from the raw block (a converted frame).
    bool HasSeparate24() const noexcept { return pixels24 && pixels24 != rawBlock; }

    // Sizes the buffers for a capture; the raw block gets 16 spare bytes. Old
    // buffers are released first. Throws std::bad_alloc.
    void AllocateBuffers(int32_t newWidth, int32_t newHeight, int32_t newBlockSize, int32_t newPixelFormat);
    void ReleaseBuffers() noexcept;

private:
    using Buffer = std::unique_ptr<uint8_t[], FrameBufferRelease>;
    static Buffer AllocateBuffer(std::size_t bytes);

    Buffer rawStorage_;
    Buffer storage24_;
    Buffer storage48_;
};

}  // namespace trv
