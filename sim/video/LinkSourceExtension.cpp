// Puts the configured sources in front of the HDMI/DVI and DisplayPort
// cards of every bench: link status, InfoFrames and frame CRCs, and the CRC
// compare counters of the cards that ask ("crcCompare": true).
#include "sim/core/CardExtension.h"
#include "sim/core/CardConfig.h"
#include "sim/core/SimCard.h"
#include "sim/video/CrcCompareBlock.h"
#include "sim/video/LinkProcessorData.h"

namespace sim {
namespace {

LinkSource SourceOf(const nlohmann::json& cardConfig, const char* input, int cardIndex)
{
    static const nlohmann::json kNone = nlohmann::json::object();
    const nlohmann::json* entry = &kNone;
    if (auto inputs = cardConfig.find("inputs"); inputs != cardConfig.end() && inputs->is_object())
        if (auto it = inputs->find(input); it != inputs->end())
            entry = &*it;
    return ParseLinkSource(*entry, "cards[" + std::to_string(cardIndex) + "].inputs." + input);
}

void AttachLinkSources(Bench&, SimCard& card, const nlohmann::json& cardConfig)
{
    bool countFrames = false;
    if (auto it = cardConfig.find("crcCompare"); it != cardConfig.end()) {
        if (!it->is_boolean())
            throw ConfigError("cards[" + std::to_string(card.index()) + "].crcCompare: expected true or false");
        countFrames = it->get<bool>();
    }
    std::vector<LinkSource> inputs;
    switch (card.spec().model) {
        case CardModel::HdmiDvi:
            inputs.push_back(SourceOf(cardConfig, "hdmi", card.index()));
            inputs.push_back(SourceOf(cardConfig, "dvi", card.index()));
            inputs.back().hdmi = false;
            break;
        case CardModel::DisplayPort:
            inputs.push_back(SourceOf(cardConfig, "dp", card.index()));
            break;
        case CardModel::Lvds:
            break;
    }
    std::shared_ptr<LinkProcessorData> data;
    if (!inputs.empty()) {
        data =
            std::make_shared<LinkProcessorData>(std::move(inputs), card.processorData(), &card.signal(), &card.crc());
        card.setProcessorData(data);
    }
    if (data || countFrames) {
        std::function<void()> onReset;
        if (data)
            onReset = [data] { data->applyCrc(); };
        card.registers().map(CrcBlock::kBase, CrcBlock::kSize,
                             std::make_shared<CrcCompareBlock>(card.crc(), card.clockPtr(), &card.signal(), countFrames,
                                                               std::move(onReset)));
    }
}

CardExtensionRegistrar registrar("video-link", AttachLinkSources);

}  // namespace
}  // namespace sim
