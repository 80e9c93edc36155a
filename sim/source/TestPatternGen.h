#pragma once
#include <cstdint>

#include "sim/source/PixelFormats.h"
#include "sim/source/SourceSettings.h"

namespace sim {

// The source's pixel at (x, y) of frame `frame` (y counts the lines of the
// whole frame, both fields): components at the source depth, (R, G, B) or
// (Cr, Y, Cb). A 4:2:2 source sends the chroma of the even pixel of each pair
// for both pixels.
Pixel12 SourcePixel(const VideoSettings& s, uint32_t frame, uint32_t x, uint32_t y);

// Lines of one class have the same pixels in every frame (y counts the lines
// of the whole frame): the bars repeat every 32 lines, the ramp's lines all
// differ.
uint32_t PatternLineClass(const VideoSettings& s, uint32_t y);

// The same pixel as a non-LVDS input hands it on: components moved to the
// top of 12 bits.
Pixel12 TopAligned(const Pixel12& p, int depth);

}  // namespace sim
