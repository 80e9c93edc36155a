#pragma once
// The built-in LVDS bit maps: which colour or sync bit each of the 35 lane
// bits (lane x 7 + bit) carries, as LVDS_CELL_* codes.
#include "device/connection/PropertyIds.h"

#include <array>
#include <cstdint>

namespace trv::dev {

constexpr int kLvdsCells = 35;
using LvdsMap = std::array<int32_t, kLvdsCells>;

namespace lvds_cells {
constexpr int32_t R(int bit)
{
    return LVDS_CELL_RED + bit;
}
constexpr int32_t G(int bit)
{
    return LVDS_CELL_GREEN + bit;
}
constexpr int32_t B(int bit)
{
    return LVDS_CELL_BLUE + bit;
}
constexpr int32_t HS = LVDS_CELL_HS, VS = LVDS_CELL_VS, DE = LVDS_CELL_DE, NO = LVDS_CELL_UNUSED;
}  // namespace lvds_cells

struct LvdsPreset {
    int mode;
    int depth;
    LvdsMap cells;
};

inline constexpr auto kLvdsPresets = [] {
    using namespace lvds_cells;
    constexpr LvdsMap base6 = {R(0), R(1), R(2), R(3), R(4), R(5), G(0),  //
                               G(1), G(2), G(3), G(4), G(5), B(0), B(1),  //
                               B(2), B(3), B(4), B(5), HS,   VS,   DE,    //
                               NO,   NO,   NO,   NO,   NO,   NO,   NO,    //
                               NO,   NO,   NO,   NO,   NO,   NO,   NO};
    constexpr LvdsMap jeita8 = {R(2), R(3), R(4), R(5), R(6), R(7), G(2),  //
                                G(3), G(4), G(5), G(6), G(7), B(2), B(3),  //
                                B(4), B(5), B(6), B(7), HS,   VS,   DE,    //
                                R(0), R(1), G(0), G(1), B(0), B(1), NO,    //
                                NO,   NO,   NO,   NO,   NO,   NO,   NO};
    constexpr LvdsMap jeita10 = {R(4), R(5), R(6), R(7), R(8), R(9), G(4),  //
                                 G(5), G(6), G(7), G(8), G(9), B(4), B(5),  //
                                 B(6), B(7), B(8), B(9), HS,   VS,   DE,    //
                                 R(2), R(3), G(2), G(3), B(2), B(3), NO,    //
                                 R(0), R(1), G(0), G(1), B(0), B(1), NO};
    LvdsMap vesa8 = base6;
    const LvdsMap lane3 = {R(6), R(7), G(6), G(7), B(6), B(7), NO};
    const LvdsMap lane4 = {R(8), R(9), G(8), G(9), B(8), B(9), NO};
    for (int bit = 0; bit < 7; ++bit)
        vesa8[21 + bit] = lane3[bit];
    LvdsMap vesa10 = vesa8;
    for (int bit = 0; bit < 7; ++bit)
        vesa10[28 + bit] = lane4[bit];
    return std::array<LvdsPreset, 5>{{{LVDS_MAP_6BIT, 6, base6},
                                      {LVDS_MAP_JEITA_8, 8, jeita8},
                                      {LVDS_MAP_JEITA_10, 10, jeita10},
                                      {LVDS_MAP_VESA_8, 8, vesa8},
                                      {LVDS_MAP_VESA_10, 10, vesa10}}};
}();

// Null for a mode without a built-in map (the custom map, 0).
constexpr const LvdsPreset* FindLvdsPreset(int mode)
{
    for (const LvdsPreset& preset : kLvdsPresets)
        if (preset.mode == mode)
            return &preset;
    return nullptr;
}

}  // namespace trv::dev
