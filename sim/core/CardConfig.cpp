#include "sim/core/CardConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/file/RegularFile.h"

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

std::mutex& PartLock()
{
    static std::mutex m;
    return m;
}

std::map<std::string, CardPartParser>& PartParsers()
{
    static std::map<std::string, CardPartParser> r;
    return r;
}

// The bench file's text. The name comes from the user's environment: a FIFO
// would block the open and the read for good and a device such as /dev/zero
// never ends, so only a regular file is read, without blocking, and never
// past the cap.
std::string ReadBenchFile(const std::string& path)
{
    const auto refuse = [&path](const std::string& what) { return ConfigError(path + ": " + what); };
    trv::FileRefusal refusal = trv::FileRefusal::None;
    const int fd = trv::OpenRegularFile(path, refusal, O_RDONLY | O_NOCTTY);
    if (refusal == trv::FileRefusal::NotRegular)
        throw refuse("not a regular file");
    if (fd < 0)
        throw refuse(std::string("cannot read: ") + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw refuse(std::string("cannot read: ") + std::strerror(errno));
    const std::string tooLarge = "larger than " + std::to_string(kMaxBenchFileBytes >> 20) + " MiB";
    if (static_cast<uint64_t>(st.st_size) > kMaxBenchFileBytes)
        throw refuse(tooLarge);
    // The file may grow while it is read: the cap holds for what is read.
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (used > kMaxBenchFileBytes)
                throw refuse(tooLarge);
            text.resize(std::min(used * 2 + 4096, kMaxBenchFileBytes + 1));
        }
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw refuse(std::string("cannot read: ") + std::strerror(errno));
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);
    return text;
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
    return static_cast<uint64_t>(BenchNumber(*v, Join(field, key), 0, static_cast<int64_t>(max), true));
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

// Takes the card's entry over (an entry may list many thousand events; it is
// kept once, not copied).
CardConfig ParseCard(nlohmann::json&& entry, const std::string& field)
{
    if (!entry.is_object())
        Fail(field, "expected an object, found " + TypeName(entry));
    CardConfig c;
    c.raw = std::make_shared<const nlohmann::json>(std::move(entry));
    const nlohmann::json& j = *c.raw;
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
    c.mode = GetString(j, "mode", field, "");
    // Read here alone, so the same rule holds whatever else the entry names.
    c.pixelsPerClock = c.model == CardModel::DisplayPort ? 2 : 1;
    if (const nlohmann::json* ppc = Member(j, "pixelsPerClock"))
        c.pixelsPerClock = static_cast<int>(BenchNumber(*ppc, field + ".pixelsPerClock", 1, 2));
    c.crcCompare = GetBool(j, "crcCompare", field, false);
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
            Fail(field + ".inputs", "expected an object, found " + TypeName(*inputs));
        const std::vector<std::string> names = InputNames(c.model);
        std::string list;
        for (const std::string& n : names)
            list += (list.empty() ? "" : ", ") + n;
        for (auto it = inputs->begin(); it != inputs->end(); ++it) {
            std::string f = field + ".inputs." + it.key();
            if (std::find(names.begin(), names.end(), it.key()) == names.end())
                Fail(f, "the card has no such input (expected " + list + ")");
            if (!it->is_object())
                Fail(f, "expected an object, found " + TypeName(*it));
            if (it.key() == "hdmi")
                c.hdmiEeprom = ParseEeprom(*it, f, c.hdmiEeprom);
            else if (it.key() == "dvi")
                c.dviEeprom = ParseEeprom(*it, f, c.dviEeprom);
        }
    }
    std::map<std::string, CardPartParser> parsers;
    {
        std::lock_guard<std::mutex> hold(PartLock());
        parsers = PartParsers();
    }
    for (const auto& [name, parse] : parsers)
        c.parts[name] = parse(c, j, field);
    return c;
}

// Walks the text once before any tree is built: counts how deep objects and
// arrays nest and stops past kMaxNesting, and stops at a key an object names
// twice (a tree would keep one of the two values without a word). A syntax
// error stops it too (the parse that follows reports it).
struct StructureCheck final : nlohmann::json_sax<nlohmann::json> {
    struct Level {
        bool object = false;
        std::size_t count = 0;  // array: elements begun
        std::string key;        // object: the current key
        std::set<std::string> keys;
    };
    std::vector<Level> levels;  // kept for reuse; `depth` of them are open
    std::size_t depth = 0;
    bool tooDeep = false;
    std::string duplicate;  // the field named twice

    // Where the value now beginning sits, as messages name fields.
    std::string path() const
    {
        std::string p;
        for (std::size_t i = 0; i < depth; ++i) {
            const Level& l = levels[i];
            if (l.object)
                p += (p.empty() ? "" : ".") + l.key;
            else
                p += "[" + std::to_string(l.count - 1) + "]";
        }
        return p;
    }
    bool value()
    {
        if (depth > 0 && !levels[depth - 1].object)
            ++levels[depth - 1].count;
        return true;
    }
    bool enter(bool object)
    {
        value();
        tooDeep = static_cast<int>(depth) + 1 > kMaxNesting;
        if (tooDeep)
            return false;
        if (levels.size() == depth)
            levels.emplace_back();
        Level& l = levels[depth++];
        l.object = object;
        l.count = 0;
        l.key.clear();
        l.keys.clear();
        return true;
    }
    bool leave()
    {
        --depth;
        return true;
    }
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return enter(true); }
    bool key(string_t& k) override
    {
        Level& l = levels[depth - 1];
        l.key = k;
        if (!l.keys.insert(k).second) {
            duplicate = path();
            return false;
        }
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(false); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

}  // namespace

const nlohmann::json& CardConfig::rawEntry() const
{
    static const nlohmann::json kNone;
    return raw ? *raw : kNone;
}

uint16_t CardConfig::deviceId() const
{
    return RowOf(model).deviceId;
}

uint32_t CardConfig::expectedFpgaVersion() const
{
    return RowOf(model).fpgaVersion;
}

std::vector<std::string> InputNames(CardModel model)
{
    switch (model) {
        case CardModel::HdmiDvi:
            return {"hdmi", "dvi"};
        case CardModel::DisplayPort:
            return {"dp"};
        case CardModel::Lvds:
            return {"lvds"};
    }
    return {};
}

int64_t BenchNumber(const nlohmann::json& v, const std::string& field, int64_t lo, int64_t hi, bool text)
{
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    const auto outside = [&](const std::string& shown) { Fail(field, shown + " is outside " + range); };
    if (v.is_number_unsigned()) {
        const uint64_t n = v.get<uint64_t>();
        if (n > static_cast<uint64_t>(hi) || static_cast<int64_t>(n) < lo)
            outside(v.dump());
        return static_cast<int64_t>(n);
    }
    if (v.is_number_integer()) {
        const int64_t n = v.get<int64_t>();
        if (n < lo || n > hi)
            outside(v.dump());
        return n;
    }
    if (v.is_number_float()) {
        // Also what the parser makes of a whole number beyond 64 bits.
        const double d = v.get<double>();
        if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)))
            outside(v.dump());
        Fail(field, v.dump() + " is not a whole number (" + range + ")");
    }
    if (text && v.is_string()) {
        const std::string s = v.get<std::string>();
        const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        const std::size_t from = hex ? 2 : 0;
        bool digits = s.size() > from;
        for (std::size_t i = from; i < s.size(); ++i)
            digits = digits && (hex ? std::isxdigit(static_cast<unsigned char>(s[i])) != 0
                                    : std::isdigit(static_cast<unsigned char>(s[i])) != 0);
        if (!digits)
            Fail(field, "\"" + s + "\" is not a number (" + range + ")");
        errno = 0;
        const unsigned long long n = std::strtoull(s.c_str() + from, nullptr, hex ? 16 : 10);
        if (errno == ERANGE || n > static_cast<unsigned long long>(hi) || static_cast<int64_t>(n) < lo)
            outside("\"" + s + "\"");
        return static_cast<int64_t>(n);
    }
    Fail(field, "expected a number from " + range + ", found " + TypeName(v));
}

void AddCardPartParser(const std::string& name, CardPartParser parser)
{
    std::lock_guard<std::mutex> hold(PartLock());
    PartParsers()[name] = std::move(parser);
}

BenchConfig ParseBenchConfig(const std::string& jsonText)
{
    // The tree is walked recursively later on: a hostile nesting depth is
    // refused by a first pass that builds nothing, before the tree is built.
    // (The parser's own callback would do it in the same pass, but its
    // bookkeeping walks an array at the end of every element: a bench of
    // many thousand link events would take minutes.)
    StructureCheck structure;
    if (!nlohmann::json::sax_parse(jsonText, &structure)) {
        if (structure.tooDeep)
            throw ConfigError("(top level): nested deeper than " + std::to_string(kMaxNesting) + " levels");
        if (!structure.duplicate.empty())
            Fail(structure.duplicate, "named twice in one object");
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::exception& e) {  // syntax, or a number out of range
        throw ConfigError(std::string("not valid JSON: ") + e.what());
    }
    if (!j.is_object())
        Fail("(top level)", "expected an object, found " + TypeName(j));
    BenchConfig b;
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
        b.cards.push_back(ParseCard(std::move(j["cards"][i]), field));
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
    const std::string text = ReadBenchFile(path);
    try {
        return ParseBenchConfig(text);
    } catch (const ConfigError& e) {
        throw ConfigError(std::string(path) + ": " + e.what());
    }
}

}  // namespace sim
