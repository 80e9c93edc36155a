#pragma once
#include <cstdint>

namespace trv {

// State bits of the display worker; bits 0-5 are pulses.
enum : uint64_t {
    DISPLAY_STATE_NO_SIGNAL = 1,
    DISPLAY_STATE_UNSTABLE = 2,
    DISPLAY_STATE_IDLE = 4,
    DISPLAY_STATE_BAD_COLOR_SPACE = 8,
    DISPLAY_STATE_VIDEO = 16,
    DISPLAY_STATE_PIXEL_CLOCK = 32,
    DISPLAY_STATE_PULSE_MASK = 63,
    DISPLAY_STATE_PREVIEW_FAILED = 0x10000000,  // lasting
};

// Results of the preview graph (0 for success), also the detail of the
// preview-failed notification.
enum : int {
    GRAPH_ERR_INVALID_POINTER = -5,
    GRAPH_ERR_NOT_RUNNING = -6,
    GRAPH_ERR_COM_INIT = -7,
    GRAPH_ERR_GRAPH_BUILDER = -8,
    GRAPH_ERR_CREATE_FILTER = -9,
    GRAPH_ERR_ADD_FILTER = -10,
    GRAPH_ERR_FILTER_CONFIG = -12,
    GRAPH_ERR_WINDOWLESS = -13,
    GRAPH_ERR_ENUM_PINS = -14,
    GRAPH_ERR_ENUM_MEDIA_TYPES = -15,
    GRAPH_ERR_STREAM_CONFIG = -16,
    GRAPH_ERR_MEDIA_CONTROL = -17,
    GRAPH_ERR_SHARING_INTERFACE = -19,
    GRAPH_ERR_SIZE_MISMATCH = -20,
};

}  // namespace trv
