#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/core/SimClock.h"

namespace sim {

enum class CardModel { HdmiDvi, DisplayPort, Lvds };
enum class EepromKind { At24C04, Cat24C208 };

// The bench file (TRV_SIM_CONFIG): every field, its default and what is
// refused are listed in sim/README.md; keep that page in step with the parser.

// A card of the bench as configured.
struct CardConfig {
    CardModel model = CardModel::HdmiDvi;
    std::string serial;
    std::string product;
    uint32_t memoryMB = 4096;
    bool clock165 = true;
    uint16_t chip = 0x8311;    // card function: 0x8311 or 0x9056
    uint32_t fpgaVersion = 0;  // 0: the version the library expects of the model
    uint32_t firmwareVersion = 0x00020001;
    std::string array;  // cards of one array share a name
    EepromKind hdmiEeprom = EepromKind::Cat24C208;
    EepromKind dviEeprom = EepromKind::At24C04;
    std::vector<uint8_t> vpd;        // empty: built from the fields above
    uint32_t readyAfterResetMs = 0;  // the card's registers answer only this long after a reset
    // The card's whole entry, for further parts of the model; shared by the
    // copies (the bench's and the card's), as it may list many thousand events.
    std::shared_ptr<const nlohmann::json> raw;

    // The entry, or null JSON for a card not read from a bench.
    const nlohmann::json& rawEntry() const;
    uint16_t deviceId() const;
    uint32_t expectedFpgaVersion() const;
};

struct BenchConfig {
    std::vector<CardConfig> cards;
    ClockMode clock = ClockMode::Realtime;
    bool serviceDriver = true;  // false: no shadow functions are listed
};

// A bad configuration; the message names the field, e.g. "cards[1].model".
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Objects and arrays nest at most this deep in a bench file.
inline constexpr int kMaxNesting = 32;
// A bench file is read only up to this size; the largest real benches,
// link events and all, stay well below it.
inline constexpr std::size_t kMaxBenchFileBytes = 64u << 20;

BenchConfig ParseBenchConfig(const std::string& jsonText);
// One HDMI/DVI card, one DisplayPort card, and an LVDS master and slave,
// each with its CRC compare unit counting frames.
BenchConfig DefaultBenchConfig();
// TRV_SIM_CONFIG names a JSON file; without it, the default bench. Only a
// regular file of at most kMaxBenchFileBytes is read.
BenchConfig BenchConfigFromEnvironment();

}  // namespace sim
