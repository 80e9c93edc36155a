#pragma once
#include <cstdint>

#include "device/hwio/HWIO.h"

// LVDS lane-bit to colour-bit mapping, block offset 0x0C000.
class HWIO_LVDSMUX final : public HWIO {
public:
    static constexpr int kCells = 35;  // 5 lanes of 7 bits; 35 names no cell

    explicit HWIO_LVDSMUX(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x0C000) {}
    // codes[7 * lane + bit]: -1 none, 0 H sync, 1 V sync, 2 data enable,
    // 16-27 red, 32-43 green, 48-59 blue bit (code - base).
    void SetMapping(int colorDepth, const int32_t codes[kCells]);
};
