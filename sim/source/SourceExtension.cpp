// Gives every bench card its sources and capture side, from the settings of
// its inputs made once when the bench file was parsed (CardInputs) and the
// card's pixelsPerClock and crcCompare. The cards of an array share the
// source that their master (or the first member that configures one)
// describes.
#include <algorithm>
#include <cctype>

#include "sim/core/Bench.h"
#include "sim/core/CardExtension.h"
#include "sim/core/SimCard.h"
#include "sim/source/CaptureBlocks.h"
#include "sim/source/CaptureDma.h"
#include "sim/source/CardCapture.h"
#include "sim/source/CrcUnitBlock.h"
#include "sim/source/SourceConfig.h"

namespace sim {
namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Bench indexes of an array's cards in the order the library numbers them:
// the master first, then the others by serial, letter case ignored.
std::vector<size_t> ArrayMembers(const BenchConfig& spec, const std::string& array)
{
    std::vector<size_t> members;
    for (size_t i = 0; i < spec.cards.size(); ++i)
        if (spec.cards[i].array == array)
            members.push_back(i);
    auto master = std::find_if(members.begin(), members.end(), [&](size_t i) {
        return spec.cards[i].serial.size() > 4 && spec.cards[i].serial[4] == 'M';
    });
    if (master != members.end())
        std::rotate(members.begin(), master, master + 1);
    std::stable_sort(members.begin() + (members.empty() ? 0 : 1), members.end(),
                     [&](size_t a, size_t b) { return Lower(spec.cards[a].serial) < Lower(spec.cards[b].serial); });
    return members;
}

const CardInputs& InputsOf(const CardConfig& card)
{
    static const CardInputs kNone;
    const CardInputs* inputs = card.part<CardInputs>(kCardSourcesPart);
    return inputs ? *inputs : kNone;
}

CardCapture::Inputs SourcesOf(const CardConfig& card)
{
    CardCapture::Inputs inputs;
    for (const auto& [name, settings] : InputsOf(card).inputs)
        inputs.emplace_back(name, std::make_shared<VideoSource>(settings));
    return inputs;
}

// The group of an array: the one its first attached card made, else new.
std::shared_ptr<CaptureGroup> ArrayGroup(Bench& bench, const std::vector<size_t>& members)
{
    for (size_t i : members)
        if (CardCapture* attached = CaptureOf(bench.card(i)))
            return attached->group();
    auto g = std::make_shared<CaptureGroup>();
    g->members.assign(members.size(), nullptr);
    size_t described = members.front();
    for (size_t i : members)
        if (InputsOf(bench.spec().cards[i]).configured) {
            described = i;
            break;
        }
    g->sources = SourcesOf(bench.spec().cards[described]);
    return g;
}

void Attach(Bench& bench, SimCard& card, const nlohmann::json&)
{
    const size_t index = static_cast<size_t>(card.index());

    std::shared_ptr<CaptureGroup> group;
    int position = 0;
    if (!card.spec().array.empty()) {
        const std::vector<size_t> members = ArrayMembers(bench.spec(), card.spec().array);
        position = static_cast<int>(std::find(members.begin(), members.end(), index) - members.begin());
        group = ArrayGroup(bench, members);
    } else {
        group = std::make_shared<CaptureGroup>();
        group->members.assign(1, nullptr);
        group->sources = SourcesOf(card.spec());
    }
    auto capture = std::make_shared<CardCapture>(card, group->sources, group, position, card.spec().pixelsPerClock);
    group->members[static_cast<size_t>(position)] = capture.get();

    std::lock_guard<std::recursive_mutex> hold(card.lock());
    RegisterSpace& regs = card.registers();
    const uint32_t memoryCode = card.arb().read32(ArbBlock::kConfig);
    RegisterBlock* vidIn = regs.blockAt(0x00000);
    RegisterBlock* imf = regs.blockAt(0x02000);
    RegisterBlock* sync = regs.blockAt(0x03000);
    RegisterBlock* smux = regs.blockAt(0x0E000);
    regs.map(0x00000, 0x1000, std::make_shared<SyncingBlock>(*capture, vidIn));
    regs.map(0x02000, CrcBlock::kBase - 0x02000, std::make_shared<SyncingBlock>(*capture, imf));
    regs.map(0x03000, 0x1000, std::make_shared<SyncingBlock>(*capture, sync));
    regs.map(0x0C000, 0x1000, std::make_shared<LvdsMuxBlock>());
    regs.map(0x0D000, 0x1000, std::make_shared<AudioInBlock>(*capture));
    regs.map(0x0E000, 0x1000, std::make_shared<StreamMuxBlock>(*capture, smux));
    regs.map(0x0F200, 0x10, std::make_shared<EventFeedBlock>(*capture, &card.eventFifo()));
    regs.map(0x10000, 0x2000, std::make_shared<FrameStoreBlock>(*capture, memoryCode));
    regs.map(CrcBlock::kBase, CrcBlock::kSize,
             std::make_shared<CrcUnitBlock>(*capture, regs.blockAt(CrcBlock::kBase), card.spec().crcCompare));
    card.setDmaEngine(std::make_shared<CaptureDma>(capture));
    // Each hot-plug line belongs to one input; its source answers it.
    card.vidIn().setHotPlugListener([sources = group->sources](const HotPlugEdge& edge) {
        const char* input = edge.line == HotPlugLine::Hdmi ? "hdmi" : "dvi";
        for (const auto& [name, source] : sources)
            if (name == input)
                source->hotPlug(edge.timeNs, edge.low);
    });
    capture->sync();
}

CardExtensionRegistrar registrar("video-source", Attach);

}  // namespace
}  // namespace sim
