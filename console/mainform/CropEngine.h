#pragma once
#include <cstdint>

namespace trv::console {

// The crop tab's view of the engine: the grab worker sets the capture crop on
// its source and commits it (and shows the card's refusal itself), or
// switches it off.
class CropEngine {
public:
    virtual ~CropEngine() = default;

    virtual void SetCrop(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual void DisableCrop() = 0;
};

}  // namespace trv::console
