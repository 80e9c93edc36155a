#pragma once
#include <cstdint>

namespace trv {

// State bits of the grab workers (video and audio), in their GenericThread
// state word; the last two are pulses.
enum : uint64_t {
    GRAB_STATE_SOURCE_OPEN = 0x1,
    GRAB_STATE_RECORDING = 0x2,
    GRAB_STATE_LIVE = 0x4,
    GRAB_STATE_SIGNAL = 0x8,
    GRAB_STATE_DRAINING = 0x40,  // the card halted and its stored frames are being read out
    GRAB_STATE_FORMAT_CHANGED = 0x40000000,
    GRAB_STATE_OPEN_FAILED = 0x80000000,
};

}  // namespace trv
