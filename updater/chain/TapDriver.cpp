#include "updater/chain/TapDriver.h"

#include "updater/chain/ChainDescription.h"
#include "updater/common/LastErrorText.h"
#include "updater/jtag/JtagPort.h"

#include <array>

namespace trv::upd {
namespace {

struct Next {
    int tms0;
    int tms1;
};

constexpr std::array<Next, 16> kNext{{
    {RUN_IDLE, RESET},
    {RUN_IDLE, SELECT_DR},
    {CAPTURE_IR, RESET},
    {SHIFT_IR, EXIT1_IR},
    {SHIFT_IR, EXIT1_IR},
    {PAUSE_IR, UPDATE_IR},
    {PAUSE_IR, EXIT2_IR},
    {SHIFT_IR, UPDATE_IR},
    {RUN_IDLE, SELECT_DR},
    {CAPTURE_DR, SELECT_IR},
    {SHIFT_DR, EXIT1_DR},
    {SHIFT_DR, EXIT1_DR},
    {PAUSE_DR, UPDATE_DR},
    {PAUSE_DR, EXIT2_DR},
    {SHIFT_DR, UPDATE_DR},
    {RUN_IDLE, SELECT_DR},
}};

int g_state = RESET;

}  // namespace

int NextTapState(int state, int tms)
{
    const Next& n = kNext.at(static_cast<std::size_t>(state));
    return tms ? n.tms1 : n.tms0;
}

int TapDriver::State()
{
    return g_state;
}
void TapDriver::SetState(int state)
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
