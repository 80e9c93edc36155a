#pragma once
#include "trvapi32_props.h"
#include <array>
#include <cstdint>
#include <string>

namespace trv::dev {

// A card's identity as every system device keeps it and as it is published
// for other processes (313 bytes, packed, little-endian).
struct DeviceRecord {
    static constexpr int kSize = 313;

    uint8_t deviceType = 0;  // DEVICE_TYPE_*
    std::array<char, 20> productName{};
    std::array<char, 20> serial{};
    std::array<char, 260> deviceName{};
    int32_t fpgaVersion = 0;
    int32_t firmwareVersion = 0;

    void Encode(uint8_t* out) const;
    // Text fields always come back zero-terminated, whatever the bytes held.
    static DeviceRecord Decode(const uint8_t* in);

    static void SetText(std::array<char, 20>& field, const std::string& text);
};

// What a card can do (12 bytes).
struct DeviceCapabilities {
    static constexpr int kSize = 12;

    uint32_t maxPixelClock = 0;  // Hz; 0: no limit given
    uint32_t memorySize = 0;     // 256 .. 8192

    void Encode(uint8_t* out) const;
    static DeviceCapabilities Decode(const uint8_t* in);
};

// Identity and capabilities a card function's vital product data describes.
struct VpdInfo {
    std::string productName;  // at most 19 characters
    std::string serial;       // at most 19 characters
    uint32_t memorySize = 256;
    uint32_t maxPixelClock = 0;
};

// Parses the 128 bytes of VPD from offset 128. False when a field runs past
// the block or a marker is wrong.
bool ParseVpd(const uint8_t* vpd, VpdInfo* out);

}  // namespace trv::dev
