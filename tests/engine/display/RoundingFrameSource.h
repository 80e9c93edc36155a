#pragma once

namespace trv::testing {

// A frame source element (the real one inside a bin) whose stream
// configuration rounds the width down to a multiple of 16, so the graph's
// size can differ from the size it was built for.
inline constexpr const char* kRoundingFrameSource = "roundingframesource";

// Registers the element with the running GStreamer once; false on failure.
bool RegisterRoundingFrameSource();

}  // namespace trv::testing
