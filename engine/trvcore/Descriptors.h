#pragma once
#include <cstdint>
#include <vector>

namespace trv {

struct InputDescriptor {
    int32_t index = 0;
    int32_t videoSource = -1;  // source indices; -1 when the input has none of that kind
    int32_t audioSource = -1;
    int32_t eventSource = -1;
    int32_t inputType = 0;  // INPUT_TYPE_*
    char name[32] = {};
};

// A card of a multi-card device beyond the first.
struct CardDescriptor {
    char serialNumber[20] = {};
    char deviceName[260] = {};
    int32_t firmwareVersion = 0;
    int32_t fpgaVersion = 0;
};

// One usable device of the device library.
struct DeviceDescriptor {
    int32_t index = 0;       // the library's card index
    int32_t deviceType = 0;  // 2 LVDS, 3 HDMI/DVI, 4 DisplayPort, 5 and 6 LVDS arrays
    std::vector<InputDescriptor> inputs;
    int32_t cardCount = 0;              // 0 when it could not be read
    std::vector<CardDescriptor> cards;  // cards 1 .. count-1
    char productName[20] = {};
    char serialNumber[20] = {};
    char deviceName[260] = {};
    int32_t firmwareVersion = 0;
    int32_t fpgaVersion = 0;
    int32_t expectedFpgaVersion = 0;
    bool firmwareUpdateNeeded = false;

    int32_t InputCount() const noexcept { return static_cast<int32_t>(inputs.size()); }
};

// The engine's name of an input type.
const char* InputTypeName(int32_t inputType) noexcept;

}  // namespace trv
