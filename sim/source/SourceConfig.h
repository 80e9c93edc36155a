#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/core/CardConfig.h"
#include "sim/source/SourceSettings.h"

namespace sim {

// The bench file (TRV_SIM_CONFIG): every field, its default and what is
// refused are listed in sim/README.md; keep that page in step with the parser.

// The inputs a card model has, in the order the card processor numbers them
// ("hdmi" 0, "dvi" 1; "dp"; "lvds").
std::vector<std::string> InputNames(CardModel model);

// The settings of the input `input` of a card from its configuration entry
// (null: defaults).
// `field` names the entry in messages, e.g. "cards[0].inputs.hdmi"; a bad
// value throws ConfigError naming its field. `fallbackMode` is the mode the
// card's timing was given when the input names none.
SourceSettings ParseSourceSettings(const nlohmann::json& entry, const std::string& field, CardModel model,
                                   const std::string& input, const std::string& fallbackMode);

}  // namespace sim
