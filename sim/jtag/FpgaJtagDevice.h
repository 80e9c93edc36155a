#pragma once
#include "sim/jtag/JtagDevice.h"
#include "sim/jtag/ShiftRegister.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

// What a model FPGA is: its identity, boundary-scan register and what a
// complete configuration stream looks like to it.
struct FpgaJtagConfig {
    std::uint32_t idcode = 0x020F30DD;
    std::uint32_t usercode = 0xFFFFFFFF;
    unsigned irLength = 10;
    unsigned boundaryCells = 244;
    unsigned confDoneCell = 149;
    // Bytes of configuration data that make the stream complete; 0 accepts
    // any stream with at least one data byte. The data is what follows the
    // run of ones (of any length) that opens the stream: it starts at the
    // first zero bit, as every image of this device class does.
    std::uint32_t configBytes = 0;
    // Adler-32 the first configBytes data bytes must have, as a device
    // checks its image; 0 checks nothing.
    std::uint32_t configSum = 0;
};

// Instruction codes the model FPGA decodes; every other code is BYPASS.
namespace fpga_ir {
inline constexpr std::uint32_t kPulseNconfig = 0x001;
inline constexpr std::uint32_t kProgram = 0x002;
inline constexpr std::uint32_t kStartup = 0x003;
inline constexpr std::uint32_t kCheckStatus = 0x004;
inline constexpr std::uint32_t kIdcode = 0x006;
inline constexpr std::uint32_t kUsercode = 0x007;
inline constexpr std::uint32_t kFlashAddress = 0x00C;
inline constexpr std::uint32_t kFlashRead = 0x00D;
inline constexpr std::uint32_t kFlashWrite = 0x00E;
inline constexpr std::uint32_t kBypass = 0x3FF;
inline constexpr std::uint32_t kIrCapture = 0x155;
}  // namespace fpga_ir

// The serial configuration flash beside the FPGA: it keeps the image the
// FPGA loads at power-up and after PULSE_NCONFIG.
class FlashStore {
public:
    virtual ~FlashStore() = default;
    virtual std::uint32_t size() const = 0;
    virtual std::uint8_t read(std::uint32_t address) const = 0;
    virtual void write(std::uint32_t address, std::uint8_t value) = 0;
};

// An FPGA on the chain: BYPASS, IDCODE, USERCODE, CHECK_STATUS (boundary-scan
// capture with CONF_DONE in its cell), PROGRAM (a sink for configuration
// data), STARTUP and PULSE_NCONFIG (acting on Run-Test/Idle clocks).
//
// With a flash attached, three more instructions reach it:
//   0x00C flash address: a 32-bit DR; Update-DR sets the byte address.
//   0x00D flash read:  an 8-bit DR that captures the byte at the address;
//                      every 8 bits shifted move to the next byte.
//   0x00E flash write: as read, and every 8 bits shifted in (first bit the
//                      least significant) are written at the address first.
// Addresses past the flash read 0xFF and drop writes. The reconfiguration
// that PULSE_NCONFIG starts calls the reload hook, which reads the flash.
class FpgaJtagDevice final : public JtagDevice {
public:
    explicit FpgaJtagDevice(const FpgaJtagConfig& config);

    void attachFlash(FlashStore* flash) { flash_ = flash; }
    void setReloadHook(std::function<void()> hook) { reload_ = std::move(hook); }
    std::uint32_t flashAddress() const { return flashAddress_; }

    unsigned irLength() const override { return config_.irLength; }
    void reset() override;
    void captureIr() override;
    int shiftIr(int tdi) override { return ir_.shift(tdi); }
    int irOut() const override { return ir_.out(); }
    void updateIr() override;
    void captureDr() override;
    int shiftDr(int tdi) override;
    int drOut() const override;
    void updateDr() override;
    void idleClock() override;

    const FpgaJtagConfig& config() const { return config_; }
    std::uint32_t instruction() const { return instruction_; }
    // The instruction register's value at its last update, decoded or not.
    std::uint32_t lastIrValue() const { return lastIr_; }
    bool confDone() const { return confDone_; }
    // The data bytes of the last configuration stream (leading ones removed).
    const std::vector<std::uint8_t>& configurationData() const { return data_; }
    unsigned configurationStreams() const { return streams_; }
    unsigned startupClocks() const { return startupClocks_; }
    unsigned pulseNconfigClocks() const { return pulseClocks_; }
    // Where CONF_DONE sits in the boundary-scan register, counted from TDO.
    std::size_t confDoneBit() const;

    // Bits of the data register just captured.
    std::size_t drLength() const { return dr_.length(); }
    // After a capture: the first `bits` shifted in come from the registers
    // between TDI and this device, not from the host, and are no stream.
    void setUpstreamBits(std::size_t bits) { upstreamLeft_ = bits; }

private:
    void beginStream();
    void streamBit(int bit);
    void loadFlashByte();
    void flashBit(int tdi);

    FpgaJtagConfig config_;
    ShiftRegister ir_;
    ShiftRegister dr_;
    std::uint32_t instruction_ = fpga_ir::kIdcode;
    std::uint32_t lastIr_ = 0;
    bool confDone_ = false;
    bool programShifting_ = false;
    std::size_t upstreamLeft_ = 0;
    bool synchronised_ = false;
    std::uint8_t partialByte_ = 0;
    unsigned partialBits_ = 0;
    std::vector<std::uint8_t> data_;
    unsigned streams_ = 0;
    unsigned startupClocks_ = 0;
    unsigned pulseClocks_ = 0;
    FlashStore* flash_ = nullptr;
    std::function<void()> reload_;
    std::uint32_t flashAddress_ = 0;
    std::uint8_t flashShift_ = 0;
    unsigned flashBits_ = 0;
    bool pulseSeen_ = false;
};

}  // namespace sim
