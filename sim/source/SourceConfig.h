#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/core/CardConfig.h"
#include "sim/source/SourceSettings.h"
#include "sim/video/LinkSource.h"

namespace sim {

// The bench file (TRV_SIM_CONFIG): every field, its default and what is
// refused are listed in sim/README.md; keep that page in step with the parser.

// The settings of the input `input` of a card from its configuration entry
// (null: defaults).
// `field` names the entry in messages, e.g. "cards[0].inputs.hdmi"; a bad
// value throws ConfigError naming its field. `fallbackMode` is the mode the
// card's timing was given when the input names none.
// This is the one reader of an input's fields: the card processor's view of
// the link (LinkSourceOf) comes from the same values.
SourceSettings ParseSourceSettings(const nlohmann::json& entry, const std::string& field, CardModel model,
                                   const std::string& input, const std::string& fallbackMode);

// What the card processor reports of the source of these settings at the
// input of that name (a "dvi" source sends no InfoFrames).
LinkSource LinkSourceOf(const SourceSettings& settings, const std::string& input);

// Every input of a card, with its settings, made once from the bench file:
// the card's part kCardSourcesPart.
struct CardInputs final : CardLinkSources {
    std::vector<std::pair<std::string, SourceSettings>> inputs;  // in InputNames order
    bool configured = false;                                     // the entry has "inputs"
};

}  // namespace sim
