#include "sim/core/Bench.h"

#include <cstdio>

#include "device/plx/PlxBackend.h"
#include "sim/core/CardExtension.h"
#include "sim/core/DefaultEdid.h"
#include "sim/core/PciFunction.h"

namespace sim {
namespace {

void InitialState(const CardConfig& spec, StateFile& f)
{
    f.writeU32(StateFile::kFpgaVersionAt, spec.fpgaVersion ? spec.fpgaVersion : spec.expectedFpgaVersion());
    f.writeU32(StateFile::kFirmwareVersionAt, spec.firmwareVersion);
    auto put = [&f](int slot, EdidKind kind) {
        std::vector<uint8_t> image(StateFile::kEepromSize, 0xFF);
        std::vector<uint8_t> edid = DefaultEdid(kind);
        std::copy(edid.begin(), edid.end(), image.begin());
        f.write(StateFile::eepromOffset(slot), image.data(), image.size());
    };
    if (spec.model == CardModel::DisplayPort)
        put(kEepromSlotDisplayPort, EdidKind::DisplayPort);
    if (spec.model == CardModel::HdmiDvi) {
        put(kEepromSlotHdmi, EdidKind::Hdmi);
        put(kEepromSlotDvi, EdidKind::Dvi);
    }
}

bool Matches(const PlxDeviceKey& want, const PlxDeviceKey& have)
{
    auto any8 = [](uint8_t v) { return v == 0xFF; };
    auto any16 = [](uint16_t v) { return v == 0xFFFF; };
    return (any8(want.bus()) || want.bus() == have.bus()) && (any8(want.slot()) || want.slot() == have.slot()) &&
           (any8(want.function()) || want.function() == have.function()) &&
           (any16(want.vendorId()) || want.vendorId() == have.vendorId()) &&
           (any16(want.deviceId()) || want.deviceId() == have.deviceId()) &&
           (any16(want.plxChip()) || want.plxChip() == have.plxChip());
}

std::shared_ptr<SimClock> ClockFor(ClockMode mode)
{
    switch (mode) {
        case ClockMode::Fast:
            return SimClock::fast();
        case ClockMode::Manual:
            return SimClock::manual();
        case ClockMode::Realtime:
            break;
    }
    return SimClock::realtime();
}

}  // namespace

std::shared_ptr<Bench> Bench::create(BenchConfig config, BenchOptions options)
{
    std::shared_ptr<Bench> bench(new Bench());
    // Kept once: the cards' entries may be large.
    bench->spec_ = std::move(config);
    const BenchConfig& spec = bench->spec_;
    bench->clock_ = options.clock ? options.clock : ClockFor(spec.clock);
    std::string refusal;
    bench->stateDir_ = options.stateDir.empty() ? StateDirectory(&refusal) : options.stateDir;
    if (!refusal.empty() && !spec.cards.empty())
        std::fprintf(stderr, "card model: %s; the cards keep their state in memory only\n", refusal.c_str());
    for (size_t i = 0; i < spec.cards.size(); ++i) {
        const CardConfig& c = spec.cards[i];
        std::string name = c.serial.empty() ? "unnamed-" + std::to_string(i) : c.serial;
        auto init = [&c](StateFile& f) { InitialState(c, f); };
        auto state = std::shared_ptr<StateFile>(
            bench->stateDir_.empty() ? StateFile::inMemory(init)
                                     : StateFile::open(bench->stateDir_ + "/" + StateFileName(name), init));
        if (!state->error().empty())
            std::fprintf(stderr, "card model: %s; card %s keeps its state in memory only\n", state->error().c_str(),
                         name.c_str());
        bench->cards_.push_back(std::make_shared<SimCard>(c, static_cast<int>(i), bench->clock_, state));
    }
    for (auto& card : bench->cards_)
        bench->functions_.push_back(Function{card->functionKey(), FunctionKind::CardFunction, card});
    for (auto& card : bench->cards_) {
        bench->functions_.push_back(Function{card->bridgeKey(), FunctionKind::Bridge, card});
        if (spec.serviceDriver)
            bench->functions_.push_back(Function{card->shadowKey(), FunctionKind::Shadow, card});
    }
    for (size_t i = 0; i < bench->cards_.size(); ++i)
        ApplyCardExtensions(*bench, *bench->cards_[i], spec.cards[i].rawEntry());
    return bench;
}

std::shared_ptr<Bench> Bench::fromJson(const std::string& json, BenchOptions options)
{
    return create(ParseBenchConfig(json), std::move(options));
}

std::shared_ptr<Bench> Bench::fromEnvironment(BenchOptions options)
{
    return create(BenchConfigFromEnvironment(), std::move(options));
}

SimCard* Bench::cardBySerial(const std::string& serial)
{
    for (auto& c : cards_)
        if (c->spec().serial == serial)
            return c.get();
    return nullptr;
}

std::vector<SimCard*> Bench::arrayCards(const std::string& array)
{
    std::vector<SimCard*> out;
    for (auto& c : cards_)
        if (!array.empty() && c->spec().array == array)
            out.push_back(c.get());
    return out;
}

PlxStatus Bench::Find(PlxDeviceKey& key, uint16_t index)
{
    uint16_t seen = 0;
    for (const Function& f : functions_) {
        if (!Matches(key, f.key))
            continue;
        if (seen++ == index) {
            key = f.key;
            return ApiSuccess;
        }
    }
    return ApiInvalidDeviceInfo;
}

PlxStatus Bench::Open(const PlxDeviceKey& key, std::unique_ptr<PlxOpenDevice>& out)
{
    for (const Function& f : functions_) {
        // A chip type of 0xFFFF is the kit's "ignore": the PCI address decides.
        if (f.key.bus() != key.bus() || f.key.slot() != key.slot() || f.key.function() != key.function() ||
            (key.plxChip() != 0xFFFF && f.key.plxChip() != key.plxChip()))
            continue;
        std::lock_guard<std::recursive_mutex> hold(f.card->lock());
        if (PciFaults::take(f.card->pciFaults().openFails))
            return ApiInvalidDeviceInfo;
        out = std::make_unique<SimOpenDevice>(f.card, f.kind);
        return ApiSuccess;
    }
    return ApiInvalidDeviceInfo;
}

void UseBenchFromEnvironment()
{
    SetPlxBackendFactory([]() -> std::shared_ptr<PlxBackend> {
        try {
            return Bench::fromEnvironment();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "card model: %s\n", e.what());
            return nullptr;
        }
    });
}

}  // namespace sim
