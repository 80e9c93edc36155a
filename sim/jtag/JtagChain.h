#pragma once
#include "sim/jtag/FpgaJtagDevice.h"
#include "sim/jtag/TapState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

// The JTAG chain behind a card bridge's pin register (bit 0 TDI, bit 1 TCK,
// bit 2 TMS, bit 3 TDO). Devices sample TMS and TDI on the rising TCK edge
// and drive TDO on the falling edge; TDI enters device 0, TDO leaves the last
// device. Outside the shift states TDO is not driven and reads 0.
class JtagChain {
public:
    static constexpr std::size_t kMaxDevices = 10;

    // One to ten devices; an empty list gives the default chain of one
    // EP3C25F324-class FPGA.
    explicit JtagChain(std::vector<FpgaJtagConfig> devices = {});

    void writePins(std::uint32_t word);
    std::uint32_t readPins() const;

    TapState state() const { return state_; }
    std::size_t deviceCount() const { return devices_.size(); }
    FpgaJtagDevice& device(std::size_t index) { return *devices_.at(index); }
    const FpgaJtagDevice& device(std::size_t index) const { return *devices_.at(index); }

    std::uint64_t pinWrites() const { return pinWrites_; }
    std::uint64_t risingEdges() const { return risingEdges_; }
    std::uint32_t lastWritten() const { return pins_; }
    // Keeps every written word when on; off by default (bitstreams are long).
    void setPinLog(bool on) { logging_ = on; }
    const std::vector<std::uint32_t>& pinLog() const { return log_; }
    void clearPinLog() { log_.clear(); }

    // Fault: TDO stuck at a level (a cut chain reads its pull level).
    void setTdoStuck(std::optional<int> level) { tdoStuck_ = level; }

private:
    void risingEdge(int tms, int tdi);
    void fallingEdge();

    std::vector<std::unique_ptr<FpgaJtagDevice>> devices_;
    TapState state_ = TapState::TestLogicReset;
    std::uint32_t pins_ = 0;
    int tdo_ = 0;
    std::optional<int> tdoStuck_;
    std::uint64_t pinWrites_ = 0;
    std::uint64_t risingEdges_ = 0;
    bool logging_ = false;
    std::vector<std::uint32_t> log_;
};

}  // namespace sim
