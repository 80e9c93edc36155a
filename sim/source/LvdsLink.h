#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/source/PixelFormats.h"

namespace sim {

// An LVDS bit map: 35 cells (7 * lane + bit), each a cell code: -1 unused,
// 0 H sync, 1 V sync, 2 data enable, 16 + n red bit n, 32 + n green, 48 + n
// blue.
using LvdsCellMap = std::array<int, 35>;

// The transmitter maps by name: "6bit", "jeita8", "jeita10", "vesa8",
// "vesa10".
std::optional<LvdsCellMap> LvdsMapByName(const std::string& name);

// What the card's LVDS mux selects for each of its 12-bit outputs: the lane
// bit (0 to 34), or 35 for none (the output bit reads 0). Index 11 is the
// most significant bit.
struct LvdsReceiver {
    std::array<uint8_t, 12> red{}, green{}, blue{};
    // The power-on state: no output bit selected.
    static LvdsReceiver none();
};

// The 35 lane bits that carry one active pixel (components at `depth` bits)
// under the transmitter's map; bit c of the result is cell c. Sync is
// inactive and data enable set in the active area.
uint64_t TransmitLvds(const LvdsCellMap& map, int depth, const Pixel12& p);
// The 12-bit components the mux outputs for these lane bits.
Pixel12 ReceiveLvds(const LvdsReceiver& rx, uint64_t laneBits);

// Transmitter and receiver in one step, for whole pictures: every output bit
// is a fixed bit of one source component or a constant, so each component
// looks up its share of the three outputs.
class LvdsPath {
public:
    LvdsPath(const LvdsCellMap& map, int depth, const LvdsReceiver& rx);
    // ReceiveLvds(rx, TransmitLvds(map, depth, p)).
    Pixel12 operator()(const Pixel12& p) const
    {
        const uint64_t out = fixed_ | table_[0][p.c[0] & mask_] | table_[1][p.c[1] & mask_] | table_[2][p.c[2] & mask_];
        Pixel12 q;
        for (int k = 0; k < 3; ++k)
            q.c[k] = static_cast<uint16_t>(out >> (16 * k));
        return q;
    }

private:
    uint64_t fixed_ = 0;  // output k at bits 16k .. 16k + 11
    uint32_t mask_ = 0;
    std::vector<uint64_t> table_[3];
};

}  // namespace sim
