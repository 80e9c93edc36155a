#pragma once

namespace trv {

// Results of the preview graph (0 success); also the detail of
// CORE_NOTIFY_PREVIEW_FAILED.
enum : int {
    GRAPH_ERR_INVALID_POINTER = -5,     // the filter's interfaces are gone
    GRAPH_ERR_NOT_RUNNING = -6,         // no graph, or the filter gave no buffer
    GRAPH_ERR_COM_INIT = -7,            // the media framework did not initialise
    GRAPH_ERR_GRAPH_BUILDER = -8,       // no pipeline
    GRAPH_ERR_CREATE_FILTER = -9,       // the frame source or the sink not made
    GRAPH_ERR_ADD_FILTER = -10,         // an element not added, or not linked
    GRAPH_ERR_FILTER_CONFIG = -12,      // the sink refused its configuration
    GRAPH_ERR_WINDOWLESS = -13,         // the sink cannot hand samples to the window
    GRAPH_ERR_ENUM_PINS = -14,          // no source pad
    GRAPH_ERR_ENUM_MEDIA_TYPES = -15,   // the source's capabilities cannot be read
    GRAPH_ERR_STREAM_CONFIG = -16,      // no video type, or the format refused
    GRAPH_ERR_MEDIA_CONTROL = -17,      // the pipeline does not start
    GRAPH_ERR_SHARING_INTERFACE = -19,  // the element is not a frame source
    GRAPH_ERR_SIZE_MISMATCH = -20,      // the filter's frame size differs from the graph's
};

}  // namespace trv
