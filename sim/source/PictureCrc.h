#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/source/CaptureGenerator.h"

namespace sim {

// The frame CRCs (R, G, B) of the card's compare unit: per component the
// CRC-32 (zlib's) over the card's share of the frame, every line in picture
// order (the fields woven), each pixel's 12-bit component moved to the top of
// 16 bits AND the component's mask, as two little-endian bytes. Only the
// video settings, frame, card position, split and LVDS receiver of `r` count:
// the unit sees the whole active picture, whatever the capture window.
std::array<uint32_t, 3> PictureCrc(const CardReadout& r, const std::array<uint16_t, 3>& masks);

// What the unit hashes, line by line in picture order: per component the
// masked values as two little-endian bytes each, the card's line width long.
using PictureLine = std::array<std::vector<uint8_t>, 3>;
void ForEachPictureLine(const CardReadout& r, const std::array<uint16_t, 3>& masks,
                        const std::function<void(const PictureLine&)>& each);

}  // namespace sim
