#pragma once
#include <cstdint>

#include "updater/jtag/TapState.h"

namespace trv::upd {

class JtagPort;

// Instruction codes of the FPGA parts' 10-bit instruction register.
namespace jtag_ir {
inline constexpr std::uint32_t PROGRAM = 0x002;
inline constexpr std::uint32_t STARTUP = 0x003;
inline constexpr std::uint32_t CHECK_STATUS = 0x004;
inline constexpr std::uint32_t IDCODE = 0x006;
inline constexpr std::uint32_t PULSE_NCONFIG = 0x001;
inline constexpr std::uint32_t BYPASS = 0x3FF;
inline constexpr std::uint32_t IR_CAPTURE = 0x155;
}  // namespace jtag_ir

// TAP movement and instruction loading on a port, over the chain parsed
// last (device count and IR lengths). The state persists across calls.
class TapDriver {
public:
    explicit TapDriver(JtagPort& port) : port_(port) {}

    // The model of every device's TAP controller, shared by all drivers.
    static TapState State();
    static void SetState(TapState state);

    void Step(int tms);
    void ResetTap();
    void GotoIdle();
    void GotoShiftDR();
    void ExitShiftDR();
    void LoadInstruction(int target, std::uint32_t instruction);
    // false (message set) when a position's captured IR is not 0x155.
    bool LoadInstructionAll(std::uint32_t instruction);

    JtagPort& Port() { return port_; }

private:
    JtagPort& port_;
};

}  // namespace trv::upd
