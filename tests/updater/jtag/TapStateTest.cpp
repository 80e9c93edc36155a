// The TAP table the player and the chain driver share, checked against the
// card model's own controller, which was written apart from it.
#include "updater/jtag/TapState.h"

#include "sim/jtag/TapState.h"

#include <gtest/gtest.h>

using namespace trv::upd;

namespace {

// The same sixteen states in the model's order.
constexpr sim::TapState kModelState[kTapStateCount] = {
    sim::TapState::TestLogicReset, sim::TapState::RunTestIdle,  sim::TapState::SelectIrScan, sim::TapState::CaptureIr,
    sim::TapState::ShiftIr,        sim::TapState::Exit1Ir,      sim::TapState::PauseIr,      sim::TapState::Exit2Ir,
    sim::TapState::UpdateIr,       sim::TapState::SelectDrScan, sim::TapState::CaptureDr,    sim::TapState::ShiftDr,
    sim::TapState::Exit1Dr,        sim::TapState::PauseDr,      sim::TapState::Exit2Dr,      sim::TapState::UpdateDr,
};

}  // namespace

TEST(TapStateTable, AgreesWithTheModelsController)
{
    for (int s = 0; s < kTapStateCount; ++s) {
        for (int tms = 0; tms < 2; ++tms) {
            const TapState next = NextTapState(static_cast<TapState>(s), tms);
            EXPECT_EQ(kModelState[next], sim::NextTapState(kModelState[s], tms)) << s << " tms " << tms;
        }
    }
}

TEST(TapStateTable, StaplNamesAndShortestPaths)
{
    TapState st = RESET;
    EXPECT_TRUE(TapStateFromStaplName("IDLE", st));
    EXPECT_EQ(st, RUN_IDLE);
    EXPECT_TRUE(TapStateFromStaplName("IRPAUSE", st));
    EXPECT_EQ(st, PAUSE_IR);
    EXPECT_FALSE(TapStateFromStaplName("idle", st));
    EXPECT_FALSE(TapStateFromStaplName("RUN/IDLE", st));

    for (int from = 0; from < kTapStateCount; ++from) {
        for (int to = 0; to < kTapStateCount; ++to) {
            const TapPath& p = ShortestTapPath(static_cast<TapState>(from), static_cast<TapState>(to));
            TapState s = static_cast<TapState>(from);
            for (uint8_t i = 0; i < p.length; ++i)
                s = NextTapState(s, p.tms[i]);
            EXPECT_EQ(s, to) << from << " -> " << to;
            EXPECT_LE(p.length, 8u);
            EXPECT_EQ(p.length == 0, from == to);
        }
    }
    EXPECT_EQ(ShortestTapPath(EXIT1_DR, RUN_IDLE).length, 2u);
    EXPECT_EQ(ShortestTapPath(RUN_IDLE, SHIFT_IR).length, 4u);
    // Five TMS-high clocks reach Test-Logic-Reset from anywhere.
    for (int s = 0; s < kTapStateCount; ++s) {
        TapState t = static_cast<TapState>(s);
        for (int i = 0; i < 5; ++i)
            t = NextTapState(t, 1);
        EXPECT_EQ(t, RESET) << s;
    }
}
