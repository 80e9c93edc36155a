#pragma once
#include "sim/core/JtagPinHandler.h"
#include "sim/jtag/JtagChain.h"

#include <nlohmann/json.hpp>

namespace sim {

class SimCard;

// The chain behind a card's pin register. Every card of a bench gets one
// (card extension "jtag"); its shape comes from the card's "jtag" entry:
//   "jtag": { "devices": [ { "idcode": "0x020F30DD", "irLength": 10,
//             "boundaryCells": 244, "confDoneCell": 149, "configBytes": 0,
//             "configSum": 0, "usercode": "0xFFFFFFFF" } ] }
// Every field is optional (the defaults are the EP3C25F324-class FPGA);
// without the entry the chain holds that one FPGA. The first device's
// configuration flash is the card's state-file flash; when a PULSE_NCONFIG
// ends, the FPGA reloads and the card takes its versions from the flash
// image header: u32 "TRVF" (0x46565254), u32 FPGA version, u32 firmware
// version, little-endian, at flash offset 0.
class CardJtagHandler final : public JtagPinHandler {
public:
    CardJtagHandler(SimCard& card, std::vector<FpgaJtagConfig> devices);

    void write(uint32_t word) override { chain_.writePins(word); }
    uint32_t read() override { return chain_.readPins(); }

    JtagChain& chain() { return chain_; }

private:
    class StateFlash;
    std::unique_ptr<StateFlash> flash_;
    JtagChain chain_;
};

inline constexpr std::uint32_t kFlashImageMagic = 0x46565254;

// The chain of a card of the bench, or null when another handler is set.
JtagChain* CardJtagChain(SimCard& card);

// Reads the "jtag" entry of a card's configuration; ConfigError names the
// field that is wrong, after the card's own name ("cards[0]") when given.
// The bench reads it once, with the card's entry.
std::vector<FpgaJtagConfig> ParseJtagConfig(const nlohmann::json& cardConfig, const std::string& card = "");

}  // namespace sim
