#include "updater/chain/TapDriver.h"

#include "updater/chain/ChainDescription.h"
#include "updater/common/LastErrorText.h"
#include "updater/jtag/JtagPort.h"

namespace trv::upd {
namespace {

TapState g_state = RESET;

}  // namespace

TapState TapDriver::State()
{
    return g_state;
}
void TapDriver::SetState(TapState state)
{
    g_state = state;
}

void TapDriver::Step(int tms)
{
    port_.ClockTms(tms);
    g_state = NextTapState(g_state, tms);
}

void TapDriver::ResetTap()
{
    for (int i = 0; i < 5; ++i)
        Step(1);
}

void TapDriver::GotoIdle()
{
    if (g_state != UPDATE_IR && g_state != UPDATE_DR)
        ResetTap();
    Step(0);
}

void TapDriver::GotoShiftDR()
{
    if (g_state == UPDATE_IR || g_state == UPDATE_DR) {
        for (int tms : {1, 0, 0})
            Step(tms);
    } else if (g_state == RESET || g_state == RUN_IDLE) {
        for (int tms : {0, 0, 1, 0, 0})
            Step(tms);
    }
}

void TapDriver::ExitShiftDR()
{
    if (g_state != SHIFT_DR)
        return;
    Step(1);
    Step(1);
}

void TapDriver::LoadInstruction(int target, std::uint32_t instruction)
{
    if (g_state != RUN_IDLE && g_state != RESET)
        GotoIdle();
    for (int tms : {0, 1, 1, 0, 0})
        Step(tms);
    ChainState& chain = Chain();
    for (int p = chain.count; p >= 1; --p)
        port_.ShiftBits(chain.At(p).irLength, p == target ? instruction : jtag_ir::BYPASS, p == 1);
    Step(1);
    Step(1);
}

bool TapDriver::LoadInstructionAll(std::uint32_t instruction)
{
    if (g_state != RUN_IDLE && g_state != RESET)
        GotoIdle();
    for (int tms : {0, 1, 1, 0, 0})
        Step(tms);
    ChainState& chain = Chain();
    for (int p = 1; p <= chain.count; ++p) {
        const std::uint32_t bits = port_.ShiftBits(chain.At(p).irLength, instruction, p == chain.count);
        if (bits != jtag_ir::IR_CAPTURE) {
            SetLastErrorText("Error: JTAG chain broken!\nError: Bits unloaded: 0x%X\n", bits);
            return false;
        }
    }
    Step(1);
    Step(1);
    return true;
}

}  // namespace trv::upd
