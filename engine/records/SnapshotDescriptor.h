#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/records/FrameDescriptor.h"

namespace trv {

// A still frame kept in the engine's snapshot list: width x height pixels,
// rows top first, three components per pixel in the buffer order of a frame,
// 8-bit, or 16-bit little-endian when deep.
struct SnapshotDescriptor {
    std::vector<uint8_t> pixels;  // width x height x 3, or x 6 when deep
    int32_t width = 0;
    int32_t height = 0;
    int32_t colorSpace = COLOR_SPACE_RGB;
    uint16_t bitsPerPixel = 0;  // of the signal it was taken from; 24 or 48 for loaded images
    uint8_t saved = 0;          // 1 once written to a file or loaded from one
    uint8_t deep = 0;           // 1 for 16-bit components
    std::string name;           // shown in the preview's tab list
    std::string path;           // the file it was last saved to or loaded from

    int32_t DataSize() const noexcept { return static_cast<int32_t>(pixels.size()); }
};

}  // namespace trv
