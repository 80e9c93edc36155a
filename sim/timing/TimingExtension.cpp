// Sets each card's measured input from the video mode its configuration names:
//   "mode": "1920x1080p60"               on the card, or
//   "inputs": { "<input>": { "mode": ... } }  the first input that names one;
//   "pixelsPerClock": 2  for an input that carries two pixels per clock
//   (DisplayPort always does; a dual-link LVDS source does).
#include "sim/core/Bench.h"
#include "sim/core/CardExtension.h"
#include "sim/core/CardConfig.h"
#include "sim/core/SimCard.h"
#include "sim/timing/SignalFromMode.h"

namespace sim {
namespace {

std::string ModeName(const nlohmann::json& card, std::string* field)
{
    if (card.contains("mode") && card["mode"].is_string()) {
        *field = "mode";
        return card["mode"].get<std::string>();
    }
    if (card.contains("inputs") && card["inputs"].is_object()) {
        for (auto it = card["inputs"].begin(); it != card["inputs"].end(); ++it) {
            if (it->is_object() && it->contains("mode") && (*it)["mode"].is_string()) {
                *field = "inputs." + it.key() + ".mode";
                return (*it)["mode"].get<std::string>();
            }
        }
    }
    return {};
}

void ApplyConfiguredMode(Bench&, SimCard& card, const nlohmann::json& config)
{
    std::string field;
    std::string name = ModeName(config, &field);
    if (name.empty())
        return;
    std::optional<VideoMode> mode = FindVideoMode(name);
    if (!mode)
        throw ConfigError("cards[" + std::to_string(card.index()) + "]." + field + ": unknown video mode \"" + name +
                          "\"");
    int pixelsPerClock = card.spec().model == CardModel::DisplayPort ? 2 : 1;
    if (config.contains("pixelsPerClock")) {
        const nlohmann::json& ppc = config["pixelsPerClock"];
        if (!ppc.is_number_integer() || (ppc.get<int>() != 1 && ppc.get<int>() != 2))
            throw ConfigError("cards[" + std::to_string(card.index()) + "].pixelsPerClock: expected 1 or 2");
        pixelsPerClock = ppc.get<int>();
    }
    std::lock_guard<std::recursive_mutex> lock(card.lock());
    ApplyVideoMode(*mode, pixelsPerClock, &card.signal());
}

CardExtensionRegistrar registrar("timing", ApplyConfiguredMode);

}  // namespace
}  // namespace sim
