#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trv::console {

// A card of a card array after its first (master) card.
struct AboutCard {
    std::string serial;
    int32_t firmwareVersion = 0;
    int32_t fpgaVersion = 0;
};

// What the about box shows of a device the engine found. Versions hold
// major, minor and release in their three low bytes, lowest first.
struct AboutDevice {
    std::string name;
    std::string serial;  // of the first card
    int cardCount = 0;
    int32_t firmwareVersion = 0;
    int32_t fpgaVersion = 0;
    std::vector<AboutCard> cards;  // cards 1 to cardCount - 1
};

// What the about box reads of the engine.
class AboutInfoSource {
public:
    virtual ~AboutInfoSource() = default;
    // Major, minor and build of the device API the engine binds.
    virtual std::array<uint8_t, 3> ApiVersion() const = 0;
    // The device of that index, or none past the last.
    virtual std::optional<AboutDevice> GetDevice(int index) const = 0;
};

// The console program's own version as "major.minor.release".
std::string GetFileVersionText();

// "major.minor.release" of a version's three low bytes.
std::string VersionText(int32_t version);

// The about box's text: the installed release (instVer as major * 1000000 +
// minor * 1000 + release; -1 when none is installed), the console and API
// versions, then every device with its serial and versions, card by card for
// a card array.
std::vector<std::string> AboutLines(int instVer, const std::string& consoleVersion, const AboutInfoSource& engine);

}  // namespace trv::console
