#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/source/CaptureGenerator.h"

namespace sim {

// Fast generation of a card's reads. A moving picture is the frame-0 picture
// shifted along the line, so one field of a card's whole line width is built
// once per set-up and every later frame is two copies per line. Reads whose
// shift the card's share of the line cannot follow are built pixel by pixel.
// The source shift (in pixels) that moves a card's stream by whole pixels
// and keeps the parity that chroma and pair formats depend on: a frame
// whose shift is a multiple of it is the frame-0 picture shifted.
uint32_t ShiftGranularity(int cards, ArraySplit split);

class FrameCache {
public:
    void generate(const CardReadout& r, uint8_t* out, size_t bytes);

private:
    // One field (or the frame) of frame 0: lines y0 .. y0 + lines - 1 of the
    // card's whole line width. A line equal to an earlier one is kept once
    // (the bars repeat every few lines), so the field a copy reads from
    // mostly stays in the cache.
    struct Base {
        bool valid = false;
        CardReadout key;
        uint32_t lineWidth = 0;
        size_t lineBytes = 0;
        std::vector<uint8_t> bytes;    // the distinct lines
        std::vector<uint32_t> lineAt;  // by line: which of them

        const uint8_t* line(uint32_t y) const { return bytes.data() + lineBytes * lineAt[y]; }

        bool sameSetup(const CardReadout& r) const;
        void build(const CardReadout& r);
    };

    Base bases_[2];  // by field, so interlaced reads keep both
};

}  // namespace sim
