#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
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

// Typed values a further part of the model (video sources, JTAG chain) takes
// from a card's entry, made once when the bench file is parsed; each part
// derives its own kind.
class CardPart {
public:
    virtual ~CardPart() = default;
};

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
    std::string mode;                // video mode of every input that names none; empty: none named
    int pixelsPerClock = 1;          // 1 or 2; 2 on DisplayPort unless the entry says otherwise
    bool crcCompare = false;         // the CRC compare unit counts frames
    // The further parts' values by part name (see AddCardPartParser).
    std::map<std::string, std::shared_ptr<const CardPart>> parts;
    // The card's whole entry, for further parts of the model; shared by the
    // copies (the bench's and the card's), as it may list many thousand events.
    std::shared_ptr<const nlohmann::json> raw;

    // The entry, or null JSON for a card not read from a bench.
    const nlohmann::json& rawEntry() const;
    uint16_t deviceId() const;
    uint32_t expectedFpgaVersion() const;
    // The part's values, or null when no parser of that name ran.
    template <typename T>
    const T* part(const std::string& name) const
    {
        auto it = parts.find(name);
        return it == parts.end() ? nullptr : dynamic_cast<const T*>(it->second.get());
    }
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

// The inputs a card model has, in the order the card processor numbers them
// ("hdmi" 0, "dvi" 1; "dp"; "lvds").
std::vector<std::string> InputNames(CardModel model);

// The bench file's one rule for a whole number: from lo to hi, else refused
// naming the field and the range. With text, a string holding a decimal or
// hex number ("0x00150002") counts as well.
int64_t BenchNumber(const nlohmann::json& value, const std::string& field, int64_t lo, int64_t hi, bool text = false);

// A further part of the model reads its fields of a card's entry here, once,
// while the bench file is parsed: `field` names the entry in messages
// ("cards[0]"); a bad value throws ConfigError naming its field. The card's
// own fields are set already.
using CardPartParser = std::function<std::shared_ptr<const CardPart>(
    const CardConfig& card, const nlohmann::json& entry, const std::string& field)>;
void AddCardPartParser(const std::string& name, CardPartParser parser);

// Registers a part parser from a static object in an extension library.
struct CardPartParserRegistrar {
    CardPartParserRegistrar(const std::string& name, CardPartParser parser)
    {
        AddCardPartParser(name, std::move(parser));
    }
};

// Refuses a key that an object of the text names twice, and objects or
// arrays nested deeper than kMaxNesting.
BenchConfig ParseBenchConfig(const std::string& jsonText);
// One HDMI/DVI card, one DisplayPort card, and an LVDS master and slave,
// each with its CRC compare unit counting frames.
BenchConfig DefaultBenchConfig();
// TRV_SIM_CONFIG names a JSON file; without it, the default bench. Only a
// regular file of at most kMaxBenchFileBytes is read.
BenchConfig BenchConfigFromEnvironment();

}  // namespace sim
