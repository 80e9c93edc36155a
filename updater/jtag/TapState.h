#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace trv::upd {

// The IEEE 1149.1 TAP controller, numbered as the chain configuration counts
// its states. The STAPL player and the chain driver both walk this one table.
enum TapState : std::uint8_t {
    RESET,
    RUN_IDLE,
    SELECT_IR,
    CAPTURE_IR,
    SHIFT_IR,
    EXIT1_IR,
    PAUSE_IR,
    EXIT2_IR,
    UPDATE_IR,
    SELECT_DR,
    CAPTURE_DR,
    SHIFT_DR,
    EXIT1_DR,
    PAUSE_DR,
    EXIT2_DR,
    UPDATE_DR,
};
inline constexpr int kTapStateCount = 16;

struct TapStateRow {
    TapState state;
    std::string_view staplName;  // the state's name in STAPL programs
    TapState next[2];            // after one TCK with TMS 0 and with TMS 1
};

inline constexpr std::array<TapStateRow, kTapStateCount> kTapStates{{
    {RESET, "RESET", {RUN_IDLE, RESET}},
    {RUN_IDLE, "IDLE", {RUN_IDLE, SELECT_DR}},
    {SELECT_IR, "IRSELECT", {CAPTURE_IR, RESET}},
    {CAPTURE_IR, "IRCAPTURE", {SHIFT_IR, EXIT1_IR}},
    {SHIFT_IR, "IRSHIFT", {SHIFT_IR, EXIT1_IR}},
    {EXIT1_IR, "IREXIT1", {PAUSE_IR, UPDATE_IR}},
    {PAUSE_IR, "IRPAUSE", {PAUSE_IR, EXIT2_IR}},
    {EXIT2_IR, "IREXIT2", {SHIFT_IR, UPDATE_IR}},
    {UPDATE_IR, "IRUPDATE", {RUN_IDLE, SELECT_DR}},
    {SELECT_DR, "DRSELECT", {CAPTURE_DR, SELECT_IR}},
    {CAPTURE_DR, "DRCAPTURE", {SHIFT_DR, EXIT1_DR}},
    {SHIFT_DR, "DRSHIFT", {SHIFT_DR, EXIT1_DR}},
    {EXIT1_DR, "DREXIT1", {PAUSE_DR, UPDATE_DR}},
    {PAUSE_DR, "DRPAUSE", {PAUSE_DR, EXIT2_DR}},
    {EXIT2_DR, "DREXIT2", {SHIFT_DR, UPDATE_DR}},
    {UPDATE_DR, "DRUPDATE", {RUN_IDLE, SELECT_DR}},
}};

constexpr bool TapRowsInOrder()
{
    for (int i = 0; i < kTapStateCount; ++i)
        if (kTapStates[i].state != i)
            return false;
    return true;
}
static_assert(TapRowsInOrder(), "row i of the TAP table describes state i");

constexpr TapState NextTapState(TapState state, int tms)
{
    return kTapStates[state].next[tms ? 1 : 0];
}

// Looks a state up by its STAPL name, upper case ("IDLE", "DRPAUSE", ...).
bool TapStateFromStaplName(std::string_view name, TapState& state);

// Shortest TMS sequence from one state to another, at most 8 clocks; ties go
// to the path that stays longer in the stable states.
struct TapPath {
    std::uint8_t length = 0;
    std::array<std::uint8_t, 8> tms{};
};
const TapPath& ShortestTapPath(TapState from, TapState to);

}  // namespace trv::upd
