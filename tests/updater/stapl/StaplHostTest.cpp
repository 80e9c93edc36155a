// The player's host layer and jam_main, on the JTAG port and the chain model.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "sim/jtag/JtagChain.h"
#include "tests/updater/stapl/CountingLoop.h"
#include "tests/updater/stapl/TapModelPlatform.h"
#include "tests/updater/support/ChainBridge.h"
#include "updater/common/LastErrorText.h"
#include "updater/common/PlayerInterface.h"
#include "updater/common/Progress.h"
#include "updater/jtag/JtagPort.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "updater/stapl/JamMain.h"

namespace trv::stapl::test {
namespace {

std::string ReadProgram(const char* name)
{
    std::ifstream in(std::string(TRV_STAPL_PROGRAMS) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousLoop_ = SetBusyLoop(&loop);
        upd::ClearLastErrorText();
        upd::SetPortAddress(1, 2, 3);
    }
    void TearDown() override
    {
        SetBusyLoop(previousLoop_);
        upd::SetPortAddress(-1, -1, -1);
    }

    int Run(const std::string& program, std::vector<const char*> args = {"jamplay", "-aprogram", ".jam"},
            std::function<void(StaplHost&)> prepare = {})
    {
        return JamMainWith(static_cast<int>(args.size()), args.data(), reinterpret_cast<const uint8_t*>(program.data()),
                           program.size(), JamLimits{}, prepare);
    }

    CountingLoop loop;
    sim::JtagChain chain;

private:
    BusyLoop* previousLoop_ = nullptr;
};

TEST_F(HostFixture, ProgramBytesAndSeeks)
{
    const uint8_t bytes[] = {'A', 0xFF, 'B'};
    StaplHost host(bytes, sizeof bytes, loop);
    EXPECT_EQ(host.JamGetc(), 'A');
    EXPECT_EQ(host.JamGetc(), 255) << "0xFF is a byte, not the end";
    EXPECT_EQ(host.JamGetc(), 'B');
    EXPECT_EQ(host.JamGetc(), -1);
    EXPECT_EQ(host.JamSeek(3), -1);
    EXPECT_EQ(host.JamSeek(-1), -1);
    EXPECT_EQ(host.JamSeek(1), 0);
    EXPECT_EQ(host.JamGetc(), 255);
}

TEST_F(HostFixture, CalibrationFrequencyAndDelaysAreLoopCounts)
{
    StaplHost host(nullptr, 0, loop);
    host.calibrate();
    EXPECT_EQ(host.loopsPerMs(), 20000);
    host.setLoopsPerMs(2500);
    host.JamSetFrequency(1000000);
    EXPECT_EQ(host.perClockWait(), 2u);
    host.JamSetFrequency(0);
    EXPECT_EQ(host.perClockWait(), 0xFFFFFFFFu);
    host.JamSetFrequency(-1);
    EXPECT_EQ(host.perClockWait(), 0u);
    loop.spun = 0;
    host.JamDelay(10);  // no port yet: nothing to flush
    EXPECT_EQ(loop.spun, 10u * 3u) << "per microsecond: 2500 / 1000 rounded up";
    EXPECT_FALSE(host.portOpened());
}

TEST_F(HostFixture, CalibrationUnderAStillClockEnds)
{
    EXPECT_GT(CalibrateDelay(RealBusyLoop()), 0) << "real time: a measured count";
    trv::ManualTime still;
    trv::ScopedTime scope(&still, &still);
    EXPECT_EQ(CalibrateDelay(RealBusyLoop()), 100000);
}

TEST_F(HostFixture, EveryClockWaitsThePerClockCount)
{
    upd::test::ScopedChainBridge bridge(chain);
    const uint8_t none = 0;
    StaplHost host(&none, 1, loop);
    host.setLoopsPerMs(3000);
    host.JamSetFrequency(1000);  // 3000 * 1000 / 1000
    loop.spun = 0;
    host.JamJtagIo(1, 0, 0);
    host.JamJtagIo(1, 0, 1);
    EXPECT_EQ(loop.spun, 2u * 3000u);
    host.JamSetFrequency(-1);
    host.JamJtagIo(1, 0, 0);
    EXPECT_EQ(loop.spun, 2u * 3000u);
    host.closePort();
}

TEST_F(HostFixture, AnIncompletePortAddressOpensNothing)
{
    upd::test::ScopedChainBridge bridge(chain);
    upd::SetPortAddress(1, -1, 3);
    EXPECT_THROW(Run("ACTION PROGRAM = P; PROCEDURE P; IRSCAN 10, $006; ENDPROC;\n"), upd::UpdaterError);
    EXPECT_EQ(bridge.Opens(), 0);
    EXPECT_EQ(chain.pinWrites(), 0u);
}

TEST_F(HostFixture, VectorSignalsMapToPinsOnce)
{
    StaplHost host(nullptr, 0, loop);
    const char* names[] = {"TCK", "**TCK**", "tck"};
    EXPECT_EQ(host.JamVectorMap(3, names), 2);
    EXPECT_EQ(host.signal(4).index, 0);
    EXPECT_EQ(host.signal(0).index, 1);
    for (int e : {1, 2, 3, 5, 6, 7})
        EXPECT_EQ(host.signal(e).index, -1);

    upd::test::ScopedChainBridge bridge(chain);
    const char* pins[] = {"TDI", "TMS", "TDO"};
    ASSERT_EQ(host.JamVectorMap(3, pins), 3);
    const uint32_t direction = 0x3, data = 0x5;
    uint32_t capture = 0;
    chain.setTdoStuck(1);
    EXPECT_EQ(host.JamVectorIo(3, &direction, &data, &capture), 3);
    EXPECT_EQ(chain.lastWritten(), upd::kPinTdi | upd::kPinTdo) << "the data bits of the mapped signals only";
    EXPECT_EQ(capture, 0x4u) << "the TDO pin lands in the capture bit of its signal";
    const uint32_t inputsOnly = 0;
    EXPECT_EQ(host.JamVectorIo(2, &inputsOnly, &data, nullptr), 2) << "TDO is out of range for two signals";
    EXPECT_EQ(chain.lastWritten(), upd::kPinTdi | upd::kPinTdo) << "no output: nothing written";
    host.closePort();
    EXPECT_EQ(bridge.Opens(), 1);
    EXPECT_EQ(chain.lastWritten(), upd::kPinWordRelease);
}

TEST_F(HostFixture, ChainInterrogationFindsTheModelChain)
{
    upd::test::ScopedChainBridge bridge(chain);
    std::vector<std::pair<std::string, long>> exports;
    std::vector<std::string> messages;
    EXPECT_EQ(Run(ReadProgram("chain_check.stp"), {"jamplay", "-aINTERROGATE", "chain_check.stp"},
                  [&](StaplHost& h) {
                      h.onExport = [&](const char* k, long v) { exports.emplace_back(k, v); };
                      h.onMessage = [&](const char* m) { messages.emplace_back(m); };
                  }),
              0);
    EXPECT_EQ(upd::LastErrorText(), "");
    const std::vector<std::pair<std::string, long>> want = {
        {"IR_LENGTH", 10}, {"DEVICE_COUNT", 1}, {"IDCODE", 0x020F30DD}};
    EXPECT_EQ(exports, want);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(bridge.Opens(), 1);
    EXPECT_EQ(bridge.Closes(), 1);
    EXPECT_EQ(chain.lastWritten(), upd::kPinWordRelease);
    EXPECT_EQ(chain.state(), sim::TapState::TestLogicReset);
}

TEST_F(HostFixture, ChainInterrogationCountsDevicesAndReportsFaults)
{
    {
        sim::JtagChain two({sim::FpgaJtagConfig{}, sim::FpgaJtagConfig{0x12345679}});
        upd::test::ScopedChainBridge bridge(two);
        std::vector<long> ids;
        Run(ReadProgram("chain_check.stp"), {"jamplay", "-aINTERROGATE", "x"}, [&](StaplHost& h) {
            h.onExport = [&](const char* k, long v) {
                if (std::string(k) == "IDCODE" || std::string(k) == "DEVICE_COUNT")
                    ids.push_back(v);
            };
        });
        EXPECT_EQ(upd::LastErrorText(), "");
        EXPECT_EQ(ids, (std::vector<long>{2, 0x12345679, 0x020F30DD})) << "the device at TDO comes first";
    }
    for (int level : {0, 1}) {
        upd::ClearLastErrorText();
        chain.setTdoStuck(level);
        upd::test::ScopedChainBridge bridge(chain);
        EXPECT_EQ(Run(ReadProgram("chain_check.stp"), {"jamplay", "-aINTERROGATE", "x"}), 0);
        EXPECT_EQ(upd::LastErrorText(), "Exit code = 1... Checking chain failure\n") << level;
    }
}

TEST_F(HostFixture, ArgumentsOfJamMain)
{
    struct Case {
        std::vector<const char*> args;
        int result;
        const char* text;
    };
    const char* ten[] = {"jamplay", "-dA=1", "-dB=1", "-dC=1", "-dD=1", "-dE=1",
                         "-dF=1",   "-dG=1", "-dH=1", "-dI=1", "-dJ=1", "p.jam"};
    const Case cases[] = {
        {{"jamplay", "-aprogram", ".jam"}, 0, ""},
        {{"jamplay", "/A\"program", "p.jam"}, 0, ""},
        {{"jamplay", "-aprogram"}, 1, ""},
        {{"jamplay", "-h", "p.jam"}, 1, ""},
        {{"jamplay", "-x", "p.jam"}, 1, "Illegal argument: \"-x\"\n"},
        {{"jamplay", "p.jam", "q.jam"}, 1, "Illegal argument: \"q.jam\"\n"},
        {{"jamplay", "-m0", "p.jam"}, 1, "Illegal argument: \"-m0\"\n"},
        {{"jamplay", "-mlots", "p.jam"}, 1, "Illegal argument: \"-mlots\"\n"},
        {{"jamplay", "-m100000", "-r", "-aprogram", "p.jam"}, 0, ""},
        {{ten, ten + 12}, 1, "Illegal argument: \"-dJ=1\"\n"},
    };
    const std::string program = "ACTION PROGRAM = P; PROCEDURE P; EXIT 0; ENDPROC;\n";
    for (const auto& c : cases) {
        upd::ClearLastErrorText();
        EXPECT_EQ(Run(program, c.args), c.result) << c.args[1];
        EXPECT_EQ(upd::LastErrorText(), c.text) << c.args[1];
    }
}

TEST_F(HostFixture, ResultsBecomeTheUpdaterText)
{
    struct Case {
        const char* action;
        JamResult result;
        const char* text;
    };
    const Case cases[] = {
        {"", {JAMC_ACTION_NOT_FOUND, 0, 0, 2, 0}, "Error: no action specified for Jam file.\nProgram terminated.\n"},
        {"erase",
         {JAMC_ACTION_NOT_FOUND, 0, 0, 2, 0},
         "Error: action \"erase\" is not supported for this Jam file.\nProgram terminated.\n"},
        {"x", {JAMC_ACTION_NOT_FOUND, 4, 0, 1, 0}, "Error on line 4: action not found.\nProgram terminated.\n"},
        {"x", {JAMC_SYNTAX_ERROR, 12, 0, 2, 0}, "Error on line 12: syntax error.\nProgram terminated.\n"},
        {"x", {25, 3, 0, 2, 0}, "Unknown error code 25\n"},
        {"x", {0, 0, 3, 2, 0}, "Exit code = 3... Reading USERCODE failure\n"},
        {"x", {0, 0, 17, 2, 0}, "Exit code = 17... Performing system test failure\n"},
        {"x", {0, 0, 7, 1, 0}, "Exit code = 7... SRAM configuration failure\n"},
        {"x", {0, 0, 8, 1, 0}, "Exit code = 8... Unknown exit code\n"},
        {"x", {0, 0, 0, 2, 0}, ""},
    };
    for (const auto& c : cases) {
        upd::ClearLastErrorText();
        ReportJamResult(c.action, c.result);
        EXPECT_EQ(upd::LastErrorText(), c.text);
    }
}

TEST_F(HostFixture, ProgramsWithoutJtagLeaveThePortClosed)
{
    upd::test::ScopedChainBridge bridge(chain);
    EXPECT_EQ(Run("ACTION PROGRAM = P; PROCEDURE P; WAIT 5 USEC; PRINT \"hi\"; ENDPROC;\n"
                  "ACTION OTHER = P;\n"),
              0);
    EXPECT_EQ(upd::LastErrorText(), "");
    EXPECT_EQ(bridge.Opens(), 1) << "WAIT walks the chain to Run-Test/Idle";
    upd::test::ScopedChainBridge again(chain);
    EXPECT_EQ(Run("ACTION PROGRAM = P; PROCEDURE P; PRINT \"hi\"; ENDPROC;\n"), 0);
    EXPECT_EQ(again.Opens(), 0);
    EXPECT_EQ(again.Closes(), 0);
}

TEST_F(HostFixture, ACrcMismatchIsReportedAndNothingRuns)
{
    upd::test::ScopedChainBridge bridge(chain);
    std::string program = ReadProgram("chain_check.stp");
    program[program.find("IR_TOTAL < 2")] = 'i';  // a changed byte, still a valid program
    uint16_t crc = kJamCrcInit;
    for (size_t i = 0; i < program.rfind("CRC "); ++i)
        crc = JamCrcUpdate(crc, static_cast<uint8_t>(program[i]));
    char want[64];
    std::snprintf(want, sizeof want, "CRC mismatch: expected 4FD2, actual %04X\n", JamCrcFinal(crc));
    EXPECT_EQ(Run(program, {"jamplay", "-aINTERROGATE", "x"}), 0);
    EXPECT_EQ(upd::LastErrorText(), want);
    EXPECT_EQ(bridge.Opens(), 0) << "a damaged program never reaches the chain";
}

TEST_F(HostFixture, APortThatCannotOpenRaisesOutOfThePlayer)
{
    upd::test::ScopedChainBridge bridge(chain, /*failOpen=*/true);
    EXPECT_THROW(Run("ACTION PROGRAM = P; PROCEDURE P; IRSCAN 10, $006; ENDPROC;\n"), upd::UpdaterError);
    EXPECT_EQ(bridge.Opens(), 0);
}

TEST_F(HostFixture, OneHeartbeatPer524288Clocks)
{
    // 5 + 1 clocks to reach Idle, the wait, then 3 back to Test-Logic-Reset.
    for (const auto& [cycles, beats] : {std::pair<int, ssize_t>{524278, 0}, {524279, 1}}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        upd::SetProgressHandle(fds[1]);
        upd::test::ScopedChainBridge bridge(chain);
        EXPECT_EQ(Run("ACTION PROGRAM = P; PROCEDURE P; WAIT " + std::to_string(cycles) + " CYCLES; ENDPROC;\n"), 0);
        upd::SetProgressHandle(0);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        unsigned char buf[256];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        close(fds[0]);
        close(fds[1]);
        EXPECT_EQ(n < 0 ? 0 : n, beats * upd::kProgressRecordSize) << cycles;
        if (n == upd::kProgressRecordSize) {
            EXPECT_EQ(buf[4], upd::FUPD_HEARTBEAT);
        }
    }
}

TEST_F(HostFixture, InstallsItselfAsThePhase3Player)
{
    upd::InstallStaplPlayer();
    upd::test::ScopedChainBridge bridge(chain);
    const std::string program = "ACTION PROGRAM = P; PROCEDURE P; EXIT 10; ENDPROC;\n";
    const char* args[] = {"jamplay", "-aprogram", ".jam"};
    EXPECT_EQ(upd::RunPlayer(3, args, reinterpret_cast<const uint8_t*>(program.data()), program.size()), 0);
    EXPECT_EQ(upd::LastErrorText(), "Exit code = 10... Device programming failure\n");
    upd::SetPlayerMain(nullptr);
}

}  // namespace
}  // namespace trv::stapl::test
