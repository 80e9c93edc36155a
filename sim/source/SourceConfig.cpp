#include "sim/source/SourceConfig.h"

#include <algorithm>
#include <initializer_list>

#include "sim/source/LinkEvents.h"
#include "sim/source/LvdsLink.h"
#include "sim/video/InfoFrames.h"

namespace sim {
namespace {

[[noreturn]] void Fail(const std::string& field, const std::string& what)
{
    throw ConfigError(field + ": " + what);
}

const nlohmann::json* Member(const nlohmann::json& j, const char* key)
{
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

std::string String(const nlohmann::json& j, const char* key, const std::string& field, const std::string& fallback)
{
    const nlohmann::json* v = Member(j, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        Fail(field + "." + key, std::string("expected a string, found ") + v->type_name());
    return v->get<std::string>();
}

int64_t Integer(const nlohmann::json& j, const char* key, const std::string& field, int64_t fallback, int64_t lo,
                int64_t hi)
{
    const nlohmann::json* v = Member(j, key);
    return v ? BenchNumber(*v, field + "." + key, lo, hi) : fallback;
}

bool Boolean(const nlohmann::json& j, const char* key, const std::string& field, bool fallback)
{
    const nlohmann::json* v = Member(j, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        Fail(field + "." + key, std::string("expected true or false, found ") + v->type_name());
    return v->get<bool>();
}

// A number of a short list: its range first, as every number says it.
int64_t OneOf(const nlohmann::json& j, const char* key, const std::string& field, int64_t fallback,
              std::initializer_list<int64_t> values, const char* list)
{
    const int64_t n = Integer(j, key, field, fallback, *values.begin(), *(values.end() - 1));
    if (std::find(values.begin(), values.end(), n) == values.end())
        Fail(field + "." + key, std::string("expected ") + list);
    return n;
}

VideoMode Mode(const std::string& name, const std::string& field)
{
    std::optional<VideoMode> m = FindVideoMode(name);
    if (!m)
        Fail(field, "unknown video mode \"" + name + "\"");
    return *m;
}

template <typename T, size_t N>
T Choice(const nlohmann::json& j, const char* key, const std::string& field, T fallback,
         const std::pair<const char*, T> (&names)[N])
{
    const nlohmann::json* v = Member(j, key);
    if (!v)
        return fallback;
    std::string list;
    for (const auto& n : names)
        list += (list.empty() ? "" : ", ") + std::string(n.first);
    if (v->is_string())
        for (const auto& n : names)
            if (v->get<std::string>() == n.first)
                return n.second;
    Fail(field + "." + key, "expected one of " + list);
}

constexpr std::pair<const char*, int> k3d[] = {
    {"frame-packing", 0}, {"top-bottom", 6}, {"side-by-side-half", 8}, {"side-by-side-full", 3}};
constexpr std::pair<const char*, ColorFormat> kColors[] = {
    {"rgb", ColorFormat::Rgb}, {"ycbcr444", ColorFormat::YCbCr444}, {"ycbcr422", ColorFormat::YCbCr422}};
constexpr std::pair<const char*, TestPattern> kPatterns[] = {{"bars", TestPattern::Bars}, {"ramp", TestPattern::Ramp}};
constexpr std::pair<const char*, ArraySplit> kSplits[] = {{"pixels", ArraySplit::Pixels}, {"pairs", ArraySplit::Pairs}};
constexpr std::pair<const char*, FaultKind> kFaults[] = {{"noSignal", FaultKind::NoSignal},
                                                         {"sizeChange", FaultKind::SizeChange},
                                                         {"overClock", FaultKind::OverClock},
                                                         {"storeFull", FaultKind::StoreFull},
                                                         {"unstable", FaultKind::Unstable}};

// InfoFrames come only over HDMI and DisplayPort: the source's AVI
// InfoFrame, as the card processor also reports it, once a second.
LinkEventList DefaultEvents(const SourceSettings& s, const std::string& input)
{
    if (input != "hdmi" && input != "dp")
        return {};
    return {LinkEventConfig{kEventAviInfoFrame, 100, 1000, AviInfoFrame(LinkSourceOf(s, input))}};
}

void ParseEvents(const nlohmann::json& list, const std::string& field, SourceSettings& s)
{
    if (!list.is_array())
        Fail(field, std::string("expected an array, found ") + list.type_name());
    if (list.size() > LinkEventList::kMaxEvents)
        Fail(field, std::to_string(list.size()) + " events, more than the " +
                        std::to_string(LinkEventList::kMaxEvents) + " an input may list");
    s.events.clear();
    uint8_t data[kMaxEventData];
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string f = field + "[" + std::to_string(i) + "]";
        const nlohmann::json& e = list[i];
        if (!e.is_object())
            Fail(f, std::string("expected an object, found ") + e.type_name());
        const auto code = static_cast<uint8_t>(Integer(e, "code", f, 130, 1, 255));
        if (code == kEventRollover)
            Fail(f + ".code", "0x44 is the card's own rollover event");
        const int64_t atMs = Integer(e, "at", f, 0, 0, INT32_MAX);
        const int64_t everyMs = Integer(e, "every", f, 0, 0, INT32_MAX);
        size_t size = 0;
        if (const nlohmann::json* d = Member(e, "data")) {
            if (!d->is_array() || d->size() > kMaxEventData)
                Fail(f + ".data", "expected an array of at most 59 bytes");
            for (const nlohmann::json& byte : *d) {
                data[size] = static_cast<uint8_t>(BenchNumber(byte, f + ".data[" + std::to_string(size) + "]", 0, 255));
                ++size;
            }
        }
        s.events.add(code, atMs, everyMs, data, size);
    }
}

void ParseFaults(const nlohmann::json& list, const std::string& field, SourceSettings& s)
{
    if (!list.is_array())
        Fail(field, std::string("expected an array, found ") + list.type_name());
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string f = field + "[" + std::to_string(i) + "]";
        const nlohmann::json& e = list[i];
        if (!e.is_object())
            Fail(f, std::string("expected an object, found ") + e.type_name());
        if (!Member(e, "kind"))
            Fail(f + ".kind", "missing (expected noSignal, sizeChange, overClock, storeFull or unstable)");
        FaultStep step;
        step.kind = Choice(e, "kind", f, FaultKind::NoSignal, kFaults);
        step.atMs = Integer(e, "at", f, 0, 0, INT32_MAX);
        step.forMs = Integer(e, "for", f, 0, 0, INT32_MAX);
        if (step.kind == FaultKind::SizeChange) {
            if (!Member(e, "mode"))
                Fail(f + ".mode", "missing (the mode the source changes to)");
            step.mode = Mode(String(e, "mode", f, ""), f + ".mode");
        }
        if (step.kind == FaultKind::OverClock)
            step.pixelClockHz = static_cast<uint32_t>(Integer(e, "pixelClock", f, 200'000'000, 1, UINT32_MAX));
        s.faults.push_back(step);
    }
}

}  // namespace

SourceSettings ParseSourceSettings(const nlohmann::json& in, const std::string& field, CardModel model,
                                   const std::string& input, const std::string& fallbackMode)
{
    static const nlohmann::json kEmpty = nlohmann::json::object();
    const nlohmann::json& j = in.is_null() ? kEmpty : in;
    if (!j.is_object())
        Fail(field, std::string("expected an object, found ") + j.type_name());
    SourceSettings s;
    s.video.mode =
        Mode(String(j, "mode", field, fallbackMode.empty() ? "1920x1080p60" : fallbackMode), field + ".mode");
    s.modeGiven = Member(j, "mode") || !fallbackMode.empty();
    s.video.color = Choice(j, "color", field, ColorFormat::Rgb, kColors);
    const bool lvds = model == CardModel::Lvds;
    s.video.depth = static_cast<int>(OneOf(j, "depth", field, 8, {6, 8, 10, 12}, "6, 8, 10 or 12"));
    if (lvds && s.video.depth == 12)
        Fail(field + ".depth", "an LVDS link carries at most 10 bits per colour");
    s.video.pattern = Choice(j, "pattern", field, TestPattern::Bars, kPatterns);
    s.video.motion = static_cast<int>(Integer(j, "motion", field, 8, 0, 4096));
    const char* defaultMap = s.video.depth == 6 ? "6bit" : s.video.depth == 8 ? "vesa8" : "vesa10";
    s.video.lvdsMap = String(j, "lvdsMap", field, defaultMap);
    if (!LvdsMapByName(s.video.lvdsMap))
        Fail(field + ".lvdsMap", "expected one of 6bit, jeita8, jeita10, vesa8, vesa10");
    s.split = Choice(j, "split", field, ArraySplit::Pixels, kSplits);
    s.tickNs = Integer(j, "tickNs", field, 256000, 1, 1'000'000'000);
    s.linkFlags = static_cast<int>(Integer(j, "linkFlags", field, 0, 0, 3));
    // The same names the card processor's view of the source reads.
    s.audio.rate = static_cast<uint32_t>(OneOf(j, "audioRate", field, 48000, {32000, 44100, 48000, 96000, 192000},
                                               "32000, 44100, 48000, 96000 or 192000"));
    s.audio.channels = static_cast<int>(Integer(j, "audioChannels", field, 2, 1, 8));
    s.audio.bits = static_cast<int>(OneOf(j, "audioBits", field, 16, {16, 20, 24}, "16, 20 or 24"));
    s.avMute = Boolean(j, "avMute", field, false);
    s.structure3d = Choice(j, "3d", field, -1, k3d);
    s.hdmi = input == "hdmi";
    s.events = DefaultEvents(s, input);
    if (const nlohmann::json* e = Member(j, "events"))
        ParseEvents(*e, field + ".events", s);
    if (const nlohmann::json* f = Member(j, "faults"))
        ParseFaults(*f, field + ".faults", s);
    // A lost signal shows in the event log as the cable going and coming back.
    for (const FaultStep& step : s.faults) {
        if (step.kind != FaultKind::NoSignal)
            continue;
        const uint8_t unplugged = 0, plugged = 1;
        s.events.add(kEventCableStatus, step.atMs, 0, &unplugged, 1);
        if (step.forMs > 0)
            s.events.add(kEventCableStatus, step.atMs + step.forMs, 0, &plugged, 1);
    }
    s.events.sortByTime();
    return s;
}

LinkSource LinkSourceOf(const SourceSettings& s, const std::string& input)
{
    LinkSource l;
    l.mode = s.video.mode;
    l.modeGiven = s.modeGiven;
    l.colorFormat = s.video.color == ColorFormat::YCbCr422 ? 1 : s.video.color == ColorFormat::YCbCr444 ? 2 : 0;
    l.depth = s.video.depth;
    l.avMute = s.avMute;
    l.structure3d = s.structure3d;
    l.hdmi = input != "dvi";
    l.audioChannels = s.audio.channels;
    l.audioBits = s.audio.bits;
    l.audioRate = s.audio.rate;
    return l;
}

namespace {

// The card's inputs, read once for every part of the model that needs them.
std::shared_ptr<const CardPart> ParseCardInputs(const CardConfig& card, const nlohmann::json& entry,
                                                const std::string& field)
{
    if (!card.mode.empty())
        Mode(card.mode, field + ".mode");
    auto parsed = std::make_shared<CardInputs>();
    const nlohmann::json* inputs = Member(entry, "inputs");
    parsed->configured = inputs != nullptr;
    static const nlohmann::json kNone;
    for (const std::string& name : InputNames(card.model)) {
        // Read in place: an entry may list many thousand events.
        const nlohmann::json* in = inputs ? Member(*inputs, name.c_str()) : nullptr;
        SourceSettings s =
            ParseSourceSettings(in ? *in : kNone, field + ".inputs." + name, card.model, name, card.mode);
        if (card.model != CardModel::Lvds)
            parsed->links.push_back(LinkSourceOf(s, name));
        parsed->inputs.emplace_back(name, std::move(s));
    }
    return parsed;
}

CardPartParserRegistrar registrar(kCardSourcesPart, ParseCardInputs);

}  // namespace

}  // namespace sim
