#include "sim/source/PixelFormats.h"

namespace sim {
namespace {

struct FormatRow {
    int code;
    uint32_t bits;
    int bytes;
};

constexpr FormatRow kFormats[] = {
    {1, 0x000, 3},  {2, 0x008, 3},  {3, 0x004, 4},  {4, 0x00C, 4},  {5, 0x002, 6},  {6, 0x00A, 6},
    {9, 0x006, 8},  {10, 0x00E, 8}, {15, 0x009, 4}, {16, 0x001, 4}, {17, 0x180, 1}, {20, 0x182, 2},
    {22, 0x080, 2}, {23, 0x100, 2}, {28, 0x082, 4}, {30, 0x102, 4},
};

void Put16(uint8_t* out, uint32_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

uint8_t High8(uint16_t c)
{
    return static_cast<uint8_t>(c >> 4);
}
uint16_t Wide(uint16_t c)
{
    return static_cast<uint16_t>(c << 4);
}

// One 32-bit word of three 10-bit components: byte k holds the high eight
// bits of component k, bits 24+2k and 25+2k its low two bits.
void PutPacked30(uint8_t* out, uint16_t c0, uint16_t c1, uint16_t c2)
{
    const uint16_t c[3] = {c0, c1, c2};
    out[3] = 0;
    for (int k = 0; k < 3; ++k) {
        out[k] = High8(c[k]);
        out[3] = static_cast<uint8_t>(out[3] | ((c[k] >> 2) & 3) << (2 * k));
    }
}

}  // namespace

int BytesPerPixel(int pixelFormat)
{
    for (const FormatRow& r : kFormats)
        if (r.code == pixelFormat)
            return r.bytes;
    return 0;
}

int PixelFormatFromControl(uint32_t dfControl)
{
    const uint32_t bits = dfControl & 0x18F;
    for (const FormatRow& r : kFormats)
        if (r.bits == bits)
            return r.code;
    return 1;
}

void PackPixel(int pixelFormat, const Pixel12& p, uint32_t sourceX, uint8_t* out)
{
    const uint16_t a = p.c[0], g = p.c[1], b = p.c[2];
    const uint16_t chroma = (sourceX & 1) ? a : b;
    switch (pixelFormat) {
        case 2:
            out[0] = High8(b), out[1] = High8(g), out[2] = High8(a);
            break;
        case 3:
            out[0] = High8(a), out[1] = High8(g), out[2] = High8(b), out[3] = 0;
            break;
        case 4:
            out[0] = High8(b), out[1] = High8(g), out[2] = High8(a), out[3] = 0;
            break;
        case 5:
            Put16(out, Wide(a)), Put16(out + 2, Wide(g)), Put16(out + 4, Wide(b));
            break;
        case 6:
            Put16(out, Wide(b)), Put16(out + 2, Wide(g)), Put16(out + 4, Wide(a));
            break;
        case 9:
            Put16(out, Wide(a)), Put16(out + 2, Wide(g)), Put16(out + 4, Wide(b)), Put16(out + 6, 0);
            break;
        case 10:
            Put16(out, Wide(b)), Put16(out + 2, Wide(g)), Put16(out + 4, Wide(a)), Put16(out + 6, 0);
            break;
        case 15:
            PutPacked30(out, b, g, a);
            break;
        case 16:
            PutPacked30(out, a, g, b);
            break;
        case 17:
            out[0] = High8(g);
            break;
        case 20:
            Put16(out, Wide(g));
            break;
        case 22:
            out[0] = High8(chroma), out[1] = High8(g);
            break;
        case 23:
            out[0] = High8(g), out[1] = High8(chroma);
            break;
        case 28:
            Put16(out, Wide(chroma)), Put16(out + 2, Wide(g));
            break;
        case 30:
            Put16(out, Wide(g)), Put16(out + 2, Wide(chroma));
            break;
        default:
            out[0] = High8(a), out[1] = High8(g), out[2] = High8(b);
            break;
    }
}

}  // namespace sim
