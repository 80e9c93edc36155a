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

void AttachLinkSources(Bench&, SimCard& card, const nlohmann::json&)
{
    // Read once from the bench file, with the inputs' other settings.
    const bool countFrames = card.spec().crcCompare;
    const CardLinkSources* sources = card.spec().part<CardLinkSources>(kCardSourcesPart);
    std::vector<LinkSource> inputs = sources ? sources->links : std::vector<LinkSource>{};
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
