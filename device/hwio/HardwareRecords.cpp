#include "device/hwio/HardwareRecords.h"

namespace trv::dev {

namespace {

constexpr PixelFormatSetup kPixelFormats[] = {
    {PIXEL_FORMAT_RGB24, 0x000, 0xFF00, 0},         {PIXEL_FORMAT_RGB24_SWAP, 0x008, 0xFF00, 0},
    {PIXEL_FORMAT_RGB32, 0x004, 0xFF00, 0},         {PIXEL_FORMAT_RGB32_SWAP, 0x00C, 0xFF00, 0},
    {PIXEL_FORMAT_RGB48, 0x002, 0xFFF0, 1},         {PIXEL_FORMAT_RGB48_SWAP, 0x00A, 0xFFF0, 1},
    {PIXEL_FORMAT_RGB64, 0x006, 0xFFF0, 1},         {PIXEL_FORMAT_RGB64_SWAP, 0x00E, 0xFFF0, 1},
    {PIXEL_FORMAT_PACKED30_SWAP, 0x009, 0xFFC0, 0}, {PIXEL_FORMAT_PACKED30, 0x001, 0xFFC0, 0},
    {PIXEL_FORMAT_MONO8, 0x180, 0xFF00, 0},         {PIXEL_FORMAT_MONO16, 0x182, 0xFFF0, 1},
    {PIXEL_FORMAT_PAIR8_A, 0x080, 0xFF00, 0},       {PIXEL_FORMAT_PAIR8_B, 0x100, 0xFF00, 0},
    {PIXEL_FORMAT_PAIR16_A, 0x082, 0xFFF0, 1},      {PIXEL_FORMAT_PAIR16_B, 0x102, 0xFFF0, 1},
};

struct MemoryRow {
    uint32_t sizeBits;
    uint32_t wordsPerPage;
    uint32_t firstPage;
    uint32_t pagesAvailable;
};

MemoryRow MemoryRowFor(uint32_t memorySize)
{
    switch (memorySize) {
        case 1024:
            return {0x040, 16384, 16, 2032};
        case 2048:
            return {0x080, 32768, 8, 2040};
        case 4096:
            return {0x100, 65536, 4, 2044};
        default:
            return {0x000, 4096, 64, 1984};  // 256, and every size the card does not lay out itself
    }
}

}  // namespace

bool LookupPixelFormat(int32_t format, PixelFormatSetup* out)
{
    for (const PixelFormatSetup& row : kPixelFormats) {
        if (row.format == format) {
            *out = row;
            return true;
        }
    }
    return false;
}

FrameStoreLayout ComputeFrameStoreLayout(const FrameStoreParams& p)
{
    FrameStoreLayout l;
    const uint32_t pixelsPerWord = p.wideComponents == 1 ? 3 : 4;
    const uint32_t x = p.width / pixelsPerWord + (p.hStart & 1);
    l.frameWords = ((x * p.height + 1) >> 1) + 1;
    const MemoryRow row = MemoryRowFor(p.memorySize);
    l.firstPage = row.firstPage;
    l.pagesPerFrame = (l.frameWords + row.wordsPerPage - 1) / row.wordsPerPage;
    l.slots = row.pagesAvailable / l.pagesPerFrame;
    if (l.slots > 1023)
        l.slots = 1023;
    l.cfg1 = row.sizeBits | (p.interlaced ? 0 : 0xC) | 0x3;
    return l;
}

}  // namespace trv::dev
