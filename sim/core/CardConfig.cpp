#include "sim/core/CardConfig.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

struct ModelRow {
    const char* name;
    CardModel model;
    uint16_t deviceId;
    uint32_t fpgaVersion;
    const char* product;
};

constexpr ModelRow kModels[] = {
    {"hdmi-dvi", CardModel::HdmiDvi, 0x3275, 0x00150002, "TRV04-KSTO"},
    {"displayport", CardModel::DisplayPort, 0x3273, 0x000A0002, "TRV04-DP"},
    {"lvds", CardModel::Lvds, 0x3272, 0x000E0002, "TRV04-LVDS"},
};

const ModelRow& RowOf(CardModel m)
{
    for (const ModelRow& r : kModels)
        if (r.model == m)
            return r;
    return kModels[0];
}

[[noreturn]] void Fail(const std::string& field, const std::string& what)
{
    throw ConfigError(field + ": " + what);
}

std::string TypeName(const nlohmann::json& j)
{
    return j.type_name();
}

std::string Join(const std::string& field, const char* key)
{
    return field.empty() ? std::string(key) : field + "." + key;
}

const nlohmann::json* Member(const nlohmann::json& obj, const char* key)
{
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::string GetString(const nlohmann::json& obj, const char* key, const std::string& field, const std::string& fallback)
{
    const nlohmann::json* v = Member(obj, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        Fail(Join(field, key), "expected a string, found " + TypeName(*v));
    return v->get<std::string>();
}

uint64_t GetUnsigned(const nlohmann::json& obj, const char* key, const std::string& field, uint64_t fallback,
                     uint64_t max)
{
    const nlohmann::json* v = Member(obj, key);
    if (!v)
        return fallback;
    uint64_t value = 0;
    if (v->is_number_unsigned()) {
        value = v->get<uint64_t>();
    } else if (v->is_string()) {
        // Hex strings ("0x00150002") for versions.
        const std::string s = v->get<std::string>();
        char* end = nullptr;
        value = std::strtoull(s.c_str(), &end, 0);
        if (s.empty() || *end != '\0')
            Fail(Join(field, key), "\"" + s + "\" is not a number");
    } else {
        Fail(Join(field, key), "expected a non-negative number, found " + TypeName(*v));
    }
    if (value > max)
        Fail(Join(field, key), std::to_string(value) + " is out of range (at most " + std::to_string(max) + ")");
    return value;
}

bool GetBool(const nlohmann::json& obj, const char* key, const std::string& field, bool fallback)
{
    const nlohmann::json* v = Member(obj, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        Fail(Join(field, key), "expected true or false, found " + TypeName(*v));
    return v->get<bool>();
}

EepromKind ParseEeprom(const nlohmann::json& input, const std::string& field, EepromKind fallback)
{
    std::string s = GetString(input, "eeprom", field, "");
    if (s.empty())
        return fallback;
    if (s == "at24c04")
        return EepromKind::At24C04;
    if (s == "cat24c208")
        return EepromKind::Cat24C208;
    Fail(field + ".eeprom", "unknown EEPROM \"" + s + "\" (expected at24c04 or cat24c208)");
}

std::vector<uint8_t> ParseHex(const std::string& text, const std::string& field)
{
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            Fail(field, "not a hex byte string");
        digits += c;
    }
    if (digits.size() % 2 != 0)
        Fail(field, "odd number of hex digits");
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    if (out.size() > 128)
        Fail(field, "more than 128 bytes");
    return out;
}

CardConfig ParseCard(const nlohmann::json& j, const std::string& field)
{
    if (!j.is_object())
        Fail(field, "expected an object, found " + TypeName(j));
    CardConfig c;
    c.raw = j;
    std::string model = GetString(j, "model", field, "");
    if (model.empty())
        Fail(field + ".model", "missing (expected hdmi-dvi, displayport or lvds)");
    bool known = false;
    for (const ModelRow& r : kModels) {
        if (model == r.name) {
            c.model = r.model;
            known = true;
        }
    }
    if (!known)
        Fail(field + ".model", "unknown model \"" + model + "\" (expected hdmi-dvi, displayport or lvds)");
    // A card-wide mode is the default of every input; its type is checked here,
    // its name with the inputs.
    GetString(j, "mode", field, "");
    c.serial = GetString(j, "serial", field, "");
    if (c.serial.size() > 19)
        Fail(field + ".serial", "longer than 19 characters");
    c.product = GetString(j, "product", field, RowOf(c.model).product);
    if (c.product.size() > 60)
        Fail(field + ".product", "longer than 60 characters");
    c.memoryMB = static_cast<uint32_t>(GetUnsigned(j, "memory", field, 4096, 8192));
    switch (c.memoryMB) {
        case 256:
        case 512:
        case 1024:
        case 2048:
        case 4096:
        case 8192:
            break;
        default:
            Fail(field + ".memory",
                 std::to_string(c.memoryMB) + " MB is not a frame-store size (256, 512, 1024, 2048, 4096, 8192)");
    }
    c.clock165 = GetBool(j, "clock165", field, true);
    std::string function = GetString(j, "function", field, "8311");
    if (function == "8311")
        c.chip = 0x8311;
    else if (function == "9056")
        c.chip = 0x9056;
    else
        Fail(field + ".function", "unknown card function \"" + function + "\" (expected 8311 or 9056)");
    c.fpgaVersion = static_cast<uint32_t>(GetUnsigned(j, "fpgaVersion", field, 0, 0xFFFFFFFFu));
    c.firmwareVersion = static_cast<uint32_t>(GetUnsigned(j, "firmwareVersion", field, c.firmwareVersion, 0xFFFFFFFFu));
    c.array = GetString(j, "array", field, "");
    c.readyAfterResetMs = static_cast<uint32_t>(GetUnsigned(j, "readyAfterResetMs", field, 0, 60000));
    if (const nlohmann::json* vpd = Member(j, "vpd")) {
        if (!vpd->is_string())
            Fail(field + ".vpd", "expected a hex byte string");
        c.vpd = ParseHex(vpd->get<std::string>(), field + ".vpd");
    }
    if (const nlohmann::json* inputs = Member(j, "inputs")) {
        if (!inputs->is_object())
            Fail(field + ".inputs", "expected an object");
        for (auto it = inputs->begin(); it != inputs->end(); ++it) {
            std::string f = field + ".inputs." + it.key();
            if (!it->is_object())
                Fail(f, "expected an object");
            if (it.key() == "hdmi")
                c.hdmiEeprom = ParseEeprom(*it, f, c.hdmiEeprom);
            else if (it.key() == "dvi")
                c.dviEeprom = ParseEeprom(*it, f, c.dviEeprom);
        }
    }
    return c;
}

}  // namespace

uint16_t CardConfig::deviceId() const
{
    return RowOf(model).deviceId;
}

uint32_t CardConfig::expectedFpgaVersion() const
{
    return RowOf(model).fpgaVersion;
}

BenchConfig ParseBenchConfig(const std::string& jsonText)
{
    // The tree is copied and walked recursively later on: a hostile nesting
    // depth is refused while parsing, before anything recurses over it.
    auto depthCheck = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMaxNesting)
            throw ConfigError("(top level): nested deeper than " + std::to_string(kMaxNesting) + " levels");
        return true;
    };
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(jsonText, depthCheck);
    } catch (const nlohmann::json::exception& e) {  // syntax, or a number out of range
        throw ConfigError(std::string("not valid JSON: ") + e.what());
    }
    if (!j.is_object())
        Fail("(top level)", "expected an object, found " + TypeName(j));
    BenchConfig b;
    b.raw = j;
    std::string clock = GetString(j, "clock", "", "realtime");
    if (clock == "realtime")
        b.clock = ClockMode::Realtime;
    else if (clock == "fast")
        b.clock = ClockMode::Fast;
    else if (clock == "manual")
        b.clock = ClockMode::Manual;
    else
        Fail("clock", "unknown clock \"" + clock + "\" (expected realtime, fast or manual)");
    b.serviceDriver = GetBool(j, "serviceDriver", "", true);
    const nlohmann::json* cards = Member(j, "cards");
    if (!cards)
        Fail("cards", "missing");
    if (!cards->is_array())
        Fail("cards", "expected an array, found " + TypeName(*cards));
    if (cards->size() > 16)
        Fail("cards", "more than 16 cards");
    for (size_t i = 0; i < cards->size(); ++i) {
        std::string field = "cards[" + std::to_string(i) + "]";
        b.cards.push_back(ParseCard((*cards)[i], field));
        // A serial names the card's state file: two cards may not share one.
        for (size_t j = 0; j < i; ++j)
            if (!b.cards[i].serial.empty() && b.cards[j].serial == b.cards[i].serial)
                Fail(field + ".serial",
                     "\"" + b.cards[i].serial + "\" is already the serial of cards[" + std::to_string(j) + "]");
    }
    return b;
}

BenchConfig DefaultBenchConfig()
{
    // The cards as shipped, each with its CRC compare unit counting; a bench
    // file leaves the unit out unless it asks for it.
    return ParseBenchConfig(R"({ "cards": [
        { "model": "hdmi-dvi", "serial": "K001F0101", "crcCompare": true },
        { "model": "displayport", "serial": "D001F0201", "crcCompare": true },
        { "model": "lvds", "serial": "L001M0301", "array": "A", "crcCompare": true },
        { "model": "lvds", "serial": "L001S0302", "array": "A", "crcCompare": true } ] })");
}

BenchConfig BenchConfigFromEnvironment()
{
    const char* path = std::getenv("TRV_SIM_CONFIG");
    if (!path || !*path)
        return DefaultBenchConfig();
    std::ifstream in(path);
    if (!in)
        throw ConfigError(std::string("TRV_SIM_CONFIG: cannot read \"") + path + "\"");
    std::stringstream text;
    text << in.rdbuf();
    try {
        return ParseBenchConfig(text.str());
    } catch (const ConfigError& e) {
        throw ConfigError(std::string(path) + ": " + e.what());
    }
}

}  // namespace sim
