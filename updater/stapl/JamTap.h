#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace trv::stapl {

enum class TapState : uint8_t {
    Reset,
    Idle,
    DrSelect,
    DrCapture,
    DrShift,
    DrExit1,
    DrPause,
    DrExit2,
    DrUpdate,
    IrSelect,
    IrCapture,
    IrShift,
    IrExit1,
    IrPause,
    IrExit2,
    IrUpdate,
};
constexpr int kTapStateCount = 16;

// The IEEE 1149.1 controller: state after one TCK with the given TMS.
TapState TapNext(TapState state, int tms);
// Looks up a state by its language name ("IDLE", "DRPAUSE", ...), upper case.
bool TapStateFromName(std::string_view name, TapState& state);

// Shortest TMS sequence from one state to another, at most 8 clocks.
struct TapPath {
    uint8_t length = 0;
    std::array<uint8_t, 8> tms{};
};
const TapPath& TapShortestPath(TapState from, TapState to);

}  // namespace trv::stapl
