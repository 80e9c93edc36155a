#include "sim/video/LinkSource.h"

#include "sim/core/CardConfig.h"

#include <optional>

namespace sim {
namespace {

[[noreturn]] void Fail(const std::string& field, const std::string& what)
{
    throw ConfigError(field + ": " + what);
}

int GetInt(const nlohmann::json& entry, const char* name, const std::string& field, int fallback)
{
    auto it = entry.find(name);
    if (it == entry.end())
        return fallback;
    if (!it->is_number_integer())
        Fail(field + "." + name, "expected an integer");
    return it->get<int>();
}

std::string ModeNames()
{
    int count = 0;
    const VideoMode* modes = VideoModes(&count);
    std::string names;
    for (int i = 0; i < count; ++i)
        names += (i ? ", " : "") + modes[i].name;
    return names;
}

}  // namespace

LinkSource ParseLinkSource(const nlohmann::json& entry, const std::string& field)
{
    LinkSource s;
    s.mode = *FindVideoMode("1920x1080p60");
    if (!entry.is_object())
        Fail(field, "expected an object");
    if (auto it = entry.find("mode"); it != entry.end()) {
        std::optional<VideoMode> mode = it->is_string() ? FindVideoMode(it->get<std::string>()) : std::nullopt;
        if (!mode)
            Fail(field + ".mode", "expected one of " + ModeNames());
        s.mode = *mode;
        s.modeGiven = true;
    }
    if (auto it = entry.find("color"); it != entry.end()) {
        const std::string color = it->is_string() ? it->get<std::string>() : "";
        if (color == "rgb")
            s.colorFormat = 0;
        else if (color == "ycbcr422")
            s.colorFormat = 1;
        else if (color == "ycbcr444")
            s.colorFormat = 2;
        else
            Fail(field + ".color", "expected \"rgb\", \"ycbcr422\" or \"ycbcr444\"");
    }
    s.depth = GetInt(entry, "depth", field, 8);
    if (s.depth != 6 && s.depth != 8 && s.depth != 10 && s.depth != 12)
        Fail(field + ".depth", "expected 6, 8, 10 or 12");
    if (auto it = entry.find("avMute"); it != entry.end()) {
        if (!it->is_boolean())
            Fail(field + ".avMute", "expected true or false");
        s.avMute = it->get<bool>();
    }
    if (auto it = entry.find("3d"); it != entry.end()) {
        const std::string kind = it->is_string() ? it->get<std::string>() : "";
        if (kind == "frame-packing")
            s.structure3d = 0;
        else if (kind == "side-by-side-full")
            s.structure3d = 3;
        else if (kind == "top-bottom")
            s.structure3d = 6;
        else if (kind == "side-by-side-half")
            s.structure3d = 8;
        else
            Fail(field + ".3d",
                 "expected \"frame-packing\", \"top-bottom\", \"side-by-side-half\" or \"side-by-side-full\"");
    }
    s.audioChannels = GetInt(entry, "audioChannels", field, 2);
    if (s.audioChannels < 1 || s.audioChannels > 8)
        Fail(field + ".audioChannels", "expected 1 to 8");
    s.audioBits = GetInt(entry, "audioBits", field, 16);
    if (s.audioBits != 16 && s.audioBits != 20 && s.audioBits != 24)
        Fail(field + ".audioBits", "expected 16, 20 or 24");
    const int rate = GetInt(entry, "audioRate", field, 48000);
    if (rate != 32000 && rate != 44100 && rate != 48000 && rate != 96000 && rate != 192000)
        Fail(field + ".audioRate", "expected 32000, 44100, 48000, 96000 or 192000");
    s.audioRate = static_cast<uint32_t>(rate);
    return s;
}

}  // namespace sim
