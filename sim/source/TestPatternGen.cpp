#include "sim/source/TestPatternGen.h"

namespace sim {
namespace {

// White, yellow, cyan, green, magenta, red, blue, black: bits R, G, B.
constexpr uint8_t kBars[8] = {7, 6, 3, 2, 5, 4, 1, 0};

Pixel12 PatternAt(const VideoSettings& s, uint32_t xs, uint32_t y)
{
    const uint32_t maxv = (1u << s.depth) - 1;
    const uint32_t w = s.mode.hActive ? s.mode.hActive : 1;
    const uint32_t h = s.mode.frameLines() > 1 ? s.mode.frameLines() - 1 : 1;
    Pixel12 p;
    if (s.pattern == TestPattern::Ramp) {
        p.c[0] = static_cast<uint16_t>(uint64_t(xs) * maxv / (w > 1 ? w - 1 : 1));
        p.c[1] = static_cast<uint16_t>(uint64_t(y) * maxv / h);
        p.c[2] = static_cast<uint16_t>((xs ^ y) & maxv);
        return p;
    }
    // Bars, with a small texture so that lines and neighbouring pixels
    // differ and a misplaced line or pixel shows.
    const uint8_t bar = kBars[uint64_t(xs) * 8 / w];
    for (int k = 0; k < 3; ++k) {
        const bool on = (bar >> (2 - k)) & 1;
        p.c[k] = static_cast<uint16_t>(on ? maxv - (y + k) % 32 : (xs + y + k) % 32);
    }
    return p;
}

}  // namespace

Pixel12 SourcePixel(const VideoSettings& s, uint32_t frame, uint32_t x, uint32_t y)
{
    const uint32_t w = s.mode.hActive ? s.mode.hActive : 1;
    const uint64_t shift = uint64_t(static_cast<uint32_t>(s.motion)) * frame;
    const uint32_t xs = static_cast<uint32_t>((x + shift) % w);
    Pixel12 p = PatternAt(s, xs, y);
    if (s.color == ColorFormat::YCbCr422 && (x & 1)) {
        const Pixel12 even = PatternAt(s, static_cast<uint32_t>((x - 1 + shift) % w), y);
        p.c[0] = even.c[0];
        p.c[2] = even.c[2];
    }
    return p;
}

uint32_t PatternLineClass(const VideoSettings& s, uint32_t y)
{
    // PatternAt takes y only as (y + k) % 32 for the bars.
    return s.pattern == TestPattern::Ramp ? y : y % 32;
}

Pixel12 TopAligned(const Pixel12& p, int depth)
{
    Pixel12 out;
    for (int k = 0; k < 3; ++k)
        out.c[k] = static_cast<uint16_t>(p.c[k] << (12 - depth));
    return out;
}

}  // namespace sim
