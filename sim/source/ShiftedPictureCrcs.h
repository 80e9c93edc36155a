#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/source/CaptureGenerator.h"

namespace sim {

// PictureCrc of every frame of a moving picture, a few table look-ups a
// frame. A frame is the picture of a small shift (the shift modulo the
// pixels the cards take in turn, and modulo 2 for chroma pairs) with every
// line of the card's share turned round by whole pixels. The CRC is linear
// in the bits hashed, so per such base picture and per bit of the 16-bit
// values the tables hold the CRC of the picture turned round by each pixel
// count, and a frame's CRC under any masks is the XOR of its bits' entries.
// Built once per picture set-up (the frame number and the masks aside) from
// the distinct lines of the base pictures: a few milliseconds for the bars,
// about a generation of the card's picture for the ramp. A share that is no
// whole number of pixel groups per line has every frame computed whole.
class ShiftedPictureCrcs {
public:
    explicit ShiftedPictureCrcs(const CardReadout& setup);

    // PictureCrc of frame `frame` of the set-up under the masks.
    std::array<uint32_t, 3> at(uint32_t frame, const std::array<uint16_t, 3>& masks) const;

private:
    struct Base {
        // [component][bit][pixels turned]: the linear CRC part of the
        // picture of that bit alone; `bits` says which bits are ever set.
        std::array<std::array<std::vector<uint32_t>, 16>, 3> turned;
        std::array<uint16_t, 3> bits{};
    };
    void build(uint32_t residue);

    CardReadout setup_;
    bool follows_ = false;  // else every frame is computed whole
    uint32_t width_ = 0, cards_ = 1, granularity_ = 1, cardWidth_ = 0;
    uint32_t constant_ = 0;  // the CRC's initial value and final complement, for the picture's length
    std::vector<std::unique_ptr<Base>> bases_;  // by shift modulo the granularity
};

}  // namespace sim
