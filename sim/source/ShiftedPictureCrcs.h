#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/source/CaptureGenerator.h"

namespace sim {

// PictureCrc of the frames of a moving picture, fast. A moving picture is the
// frame-0 picture shifted along the line (as the capture's FrameCache builds
// it), so the components' values of frame 0 are built once and a later
// frame's CRCs run over each line from its shift on and round to it. A frame
// whose shift the card's share of the line cannot follow is computed whole.
// The owner clears it when the picture's set-up or the masks change.
class ShiftedPictureCrcs {
public:
    std::array<uint32_t, 3> at(const CardReadout& r, const std::array<uint16_t, 3>& masks);
    void clear();

private:
    std::array<std::vector<uint8_t>, 3> frame0_;  // per component, every line in picture order
    size_t lineBytes_ = 0;
    bool built_ = false;
};

}  // namespace sim
