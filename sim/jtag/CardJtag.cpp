#include "sim/jtag/CardJtag.h"

#include "sim/core/CardExtension.h"
#include "sim/core/CardConfig.h"
#include "sim/core/SimCard.h"
#include "sim/core/StateFile.h"

namespace sim {

class CardJtagHandler::StateFlash final : public FlashStore {
public:
    explicit StateFlash(SimCard& card) : card_(card) {}
    std::uint32_t size() const override { return static_cast<std::uint32_t>(StateFile::kFlashSize); }
    std::uint8_t read(std::uint32_t address) const override
    {
        std::uint8_t b = 0xFF;
        card_.state().read(StateFile::kFlashAt + address, &b, 1);
        return b;
    }
    void write(std::uint32_t address, std::uint8_t value) override
    {
        card_.state().write(StateFile::kFlashAt + address, &value, 1);
    }
    void reload()
    {
        StateFile& s = card_.state();
        if (s.readU32(StateFile::kFlashAt) != kFlashImageMagic)
            return;
        card_.setVersions(s.readU32(StateFile::kFlashAt + 4), s.readU32(StateFile::kFlashAt + 8));
    }

private:
    SimCard& card_;
};

CardJtagHandler::CardJtagHandler(SimCard& card, std::vector<FpgaJtagConfig> devices)
    : flash_(std::make_unique<StateFlash>(card)), chain_(std::move(devices))
{
    FpgaJtagDevice& first = chain_.device(0);
    first.attachFlash(flash_.get());
    first.setReloadHook([flash = flash_.get()] { flash->reload(); });
}

JtagChain* CardJtagChain(SimCard& card)
{
    auto* handler = dynamic_cast<CardJtagHandler*>(&card.jtagPinHandler());
    return handler ? &handler->chain() : nullptr;
}

namespace {

std::uint32_t Number(const nlohmann::json& v, const std::string& field, std::uint64_t max, std::int64_t min = 0)
{
    return static_cast<std::uint32_t>(BenchNumber(v, field, min, static_cast<std::int64_t>(max), true));
}

// The chain as the bench file gives it, read once with the card's entry.
struct CardJtagConfig final : CardPart {
    std::vector<FpgaJtagConfig> devices;
};

}  // namespace

std::vector<FpgaJtagConfig> ParseJtagConfig(const nlohmann::json& cardConfig, const std::string& card)
{
    const std::string prefix = card.empty() ? "" : card + ".";
    std::vector<FpgaJtagConfig> devices;
    if (!cardConfig.is_object() || !cardConfig.contains("jtag"))
        return devices;
    const nlohmann::json& jtag = cardConfig["jtag"];
    if (!jtag.is_object() || !jtag.contains("devices") || !jtag["devices"].is_array())
        throw ConfigError(prefix + "jtag.devices: expected a list of devices");
    const nlohmann::json& list = jtag["devices"];
    if (list.empty() || list.size() > JtagChain::kMaxDevices)
        throw ConfigError(prefix + "jtag.devices: a chain holds 1 to 10 devices");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = prefix + "jtag.devices[" + std::to_string(i) + "]";
        const nlohmann::json& d = list[i];
        if (!d.is_object())
            throw ConfigError(at + ": expected an object");
        FpgaJtagConfig c;
        for (auto it = d.begin(); it != d.end(); ++it) {
            const std::string field = at + "." + it.key();
            if (it.key() == "idcode")
                c.idcode = Number(it.value(), field, 0xFFFFFFFFu);
            else if (it.key() == "usercode")
                c.usercode = Number(it.value(), field, 0xFFFFFFFFu);
            else if (it.key() == "irLength")
                c.irLength = Number(it.value(), field, 32, 1);
            else if (it.key() == "boundaryCells")
                c.boundaryCells = Number(it.value(), field, 100000);
            else if (it.key() == "confDoneCell")
                c.confDoneCell = Number(it.value(), field, 100000);
            else if (it.key() == "configBytes")
                c.configBytes = Number(it.value(), field, 0xFFFFFFFFu);
            else if (it.key() == "configSum")
                c.configSum = Number(it.value(), field, 0xFFFFFFFFu);
            else
                throw ConfigError(field + ": unknown field");
        }
        if (c.irLength == 0)
            throw ConfigError(at + ".irLength: must be 1 to 32");
        if (c.confDoneCell > c.boundaryCells)
            throw ConfigError(at + ".confDoneCell: beyond boundaryCells");
        devices.push_back(c);
    }
    return devices;
}

namespace {

CardPartParserRegistrar g_jtagParser("jtag",
                                     [](const CardConfig&, const nlohmann::json& entry, const std::string& field) {
                                         auto part = std::make_shared<CardJtagConfig>();
                                         part->devices = ParseJtagConfig(entry, field);
                                         return part;
                                     });

CardExtensionRegistrar g_jtagExtension("jtag", [](Bench&, SimCard& card, const nlohmann::json&) {
    const CardJtagConfig* config = card.spec().part<CardJtagConfig>("jtag");
    card.setJtagPinHandler(
        std::make_shared<CardJtagHandler>(card, config ? config->devices : std::vector<FpgaJtagConfig>{}));
});

}  // namespace

}  // namespace sim
