// An input's settings come from the bench file the user names: any entry
// must end in settings or a ConfigError, and settings that pass must drive
// the generators without a crash or an endless loop.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/source/AudioTones.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/LinkEvents.h"
#include "sim/source/SourceConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const sim::CardModel models[] = {sim::CardModel::HdmiDvi, sim::CardModel::DisplayPort, sim::CardModel::Lvds};
    const sim::CardModel model = models[data[0] % 3];
    const std::string input = sim::InputNames(model).front();
    nlohmann::json entry = nlohmann::json::parse(data + 1, data + size, nullptr, false);
    if (entry.is_discarded())
        return 0;
    sim::SourceSettings s;
    try {
        s = sim::ParseSourceSettings(entry, "cards[0].inputs." + input, model, input, "");
    } catch (const sim::ConfigError&) {
        return 0;
    }
    if (s.video.depth < 6 || s.video.depth > 12 || s.video.mode.hActive == 0 || s.audio.channels > 8)
        std::abort();
    sim::CardReadout r;
    r.video = s.video;
    r.frame = 12345;
    r.pixelFormat = 16;
    r.width = 8;
    r.lines = 2;
    r.cards = 2;
    r.split = s.split;
    r.lvds = model == sim::CardModel::Lvds;
    std::vector<uint8_t> read(sim::PayloadBytes(r) + sim::kTrailerBytes);
    sim::GenerateDmaRead(r, read.data(), read.size());
    std::vector<uint8_t> audio(256);
    sim::GenerateAudioBlock(s.audio, 0xFF, 3, audio.data(), audio.size());
    if (sim::LinkEventWords(s.events, s.tickNs, 0, 60'000'000'000, 200).size() > 200)
        std::abort();
    return 0;
}
