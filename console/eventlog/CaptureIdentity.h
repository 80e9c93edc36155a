#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace trv::console {

using Version3 = std::array<uint8_t, 3>;  // major, minor, release

// Where a set of link events came from; kept with the events and written
// into event-log files.
struct CaptureIdentity {
    uint8_t DeviceType = 0;  // card type as device enumeration reports it
    Version3 ConsoleVersion{};
    Version3 ApiVersion{};
    Version3 FpgaVersion{};
    Version3 FirmwareVersion{};
    std::array<uint8_t, 20> Serial{};  // text, NUL-terminated only when shorter

    // The serial up to its first NUL, as UTF-8.
    std::string SerialText() const;

    friend bool operator==(const CaptureIdentity&, const CaptureIdentity&) = default;
};

// "Unknown", "TRV-04", ... by device type; types outside the table are "Unknown".
const char* DeviceTypeName(uint8_t deviceType);

// A version byte as it is printed: signed, so 255 shows as -1.
inline int VersionByte(uint8_t b)
{
    return static_cast<int8_t>(b);
}

// The status bar's capture information of loaded events.
std::string CaptureInfoText(const CaptureIdentity& identity);

}  // namespace trv::console
