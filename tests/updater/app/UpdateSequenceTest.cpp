#include "updater/app/UpdateSequence.h"

#include "updater/app/CommandLine.h"
#include "updater/common/LastErrorText.h"
#include "updater/common/PlayerInterface.h"
#include "updater/common/Progress.h"
#include "updater/jtag/JtagPort.h"
#include "updater/vxf/VXFReader.h"

#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/jtag/JtagChain.h"
#include "tests/updater/support/ChainBridge.h"
#include "tests/updater/support/PackageBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace trv::upd;
using namespace trv::upd::test;
using sim::FpgaJtagConfig;
using sim::JtagChain;

namespace {

struct Record {
    std::uint32_t code;
    std::int32_t value;
    bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Record& r)
{
    return os << "{" << r.code << "," << r.value << "}";
}

const std::string kCdf = "P ActionCode(Cfg)\n  Device PartName(EP3C25F324) File(\"fpga.rbf\");\n";

std::vector<std::uint8_t> Bitstream(std::size_t size)
{
    std::vector<std::uint8_t> b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return b;
}

// A stand-in for the STAPL player: opens the port on first use, clocks the
// TAP through reset and closes the port as a player does.
int g_playerRuns = 0;
int ClockingPlayer(int, const char* const[], const std::uint8_t*, std::size_t)
{
    ++g_playerRuns;
    JtagPort& port = OpenCurrentPort();
    for (int i = 0; i < 5; ++i)
        port.Clock(1, 0, false);
    CloseCurrentPort(kPinWordRelease);
    return 0;
}

int FailingPlayer(int, const char* const[], const std::uint8_t*, std::size_t)
{
    SetLastErrorText("Exit code = %d... %s\n", 10, "Device programming failure");
    return 0;
}

struct SequenceFixture : ::testing::Test {
    trv::ManualTime time;
    trv::ScopedTime timeScope{&time, &time};
    int fds[2] = {-1, -1};
    std::vector<std::string> boxes;
    std::string package;

    void SetUp() override
    {
        ASSERT_EQ(pipe(fds), 0);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        g_playerRuns = 0;
        SetPlayerMain(&ClockingPlayer);
        package = MakePackage("good.vxf", false, 4000);
    }
    void TearDown() override
    {
        SetPlayerMain(nullptr);
        close(fds[0]);
        close(fds[1]);
    }

    std::string MakePackage(const std::string& name, bool badJam, std::size_t rbfSize, std::uint32_t devType = 3)
    {
        PackageBlock cdf{devType, VXF_BLOCK_CDF, 0x0011, 1, 2, BytesOf(kCdf)};
        PackageBlock jam{devType, VXF_BLOCK_JAM, 0x0105, 2, 9, BytesOf("ACTION PROGRAM = DO_PROGRAM;\n")};
        jam.badPayloadSum = badJam;
        PackageBlock rbf{devType, VXF_BLOCK_RBF, 0x0200, 3, 4, Bitstream(rbfSize)};
        std::string path = TestDir("sequence") + "/" + name;
        WriteFile(path, BuildPackage({cdf, jam, rbf}));
        return path;
    }

    int Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "TRVFwUpd32");
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        return RunUpdater(static_cast<int>(argv.size()), argv.data(),
                          [this](const std::string& t) { boxes.push_back(t); });
    }

    std::vector<std::string> FullArgs(const std::string& path, const std::string& dtid = "3")
    {
        return {"-bus", "1", "-slot", "2", "-func", "0", "-f", path, "-dtid", dtid, "-hb", std::to_string(fds[1])};
    }

    std::vector<Record> Records()
    {
        std::vector<Record> out;
        unsigned char r[12];
        while (read(fds[0], r, sizeof r) == 12) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(r), 4), "FUPD");
            out.push_back({vxf::GetLe32(r + 4), static_cast<std::int32_t>(vxf::GetLe32(r + 8))});
        }
        return out;
    }
};

}  // namespace

TEST_F(SequenceFixture, FullUpdateRunsEveryPhase)
{
    const std::size_t size = 370000;  // 0.37 MB: heartbeats after bytes 0, 65536, ... 327680
    const std::string path = MakePackage("full.vxf", false, size);
    FpgaJtagConfig fpga;
    fpga.configBytes = size;
    JtagChain chain({fpga});
    ScopedChainBridge bridge(chain);
    chain.setPinLog(false);
    EXPECT_EQ(Run(FullArgs(path)), 0);
    EXPECT_TRUE(boxes.empty());
    std::vector<Record> expected = {{4, 0},   {2, 0x01050209}, {3, 0x00110102}, {13, 0x02000304},
                                    {14, 97}, {6, 1},          {7, 14}};
    for (int i = 0; i < 6; ++i)
        expected.push_back({12, 1});
    for (Record r : std::vector<Record>{{8, 80}, {9, 1}, {10, 1}, {11, 0}})
        expected.push_back(r);
    EXPECT_EQ(Records(), expected);
    EXPECT_EQ(g_playerRuns, 1);
    const auto& dev = chain.device(0);
    EXPECT_EQ(dev.configurationStreams(), 1u);
    EXPECT_GE(dev.startupClocks(), 200u);
    EXPECT_GE(dev.pulseNconfigClocks(), 200u);
    EXPECT_EQ(chain.lastWritten(), kPinWordRelease);
    // Port check, configure, player, reconfigure, release.
    EXPECT_EQ(bridge.Opens(), 5);
    EXPECT_EQ(bridge.Closes(), 5);
    EXPECT_EQ(time.elapsed().count(), static_cast<long>(expected.size()) * kProgressPauseMs);
}

TEST_F(SequenceFixture, VersionOnlyNeverTouchesThePort)
{
    JtagChain chain;
    ScopedChainBridge bridge(chain);
    EXPECT_EQ(Run({"-v", "-f", package, "-dtid", "3", "-slot", "2", "-func", "0", "-hb", std::to_string(fds[1])}), 0);
    EXPECT_EQ(Records(), (std::vector<Record>{{4, 0}, {2, 0x01050209}, {3, 0x00110102}, {13, 0x02000304}}));
    EXPECT_EQ(bridge.Opens(), 0);
    EXPECT_EQ(chain.pinWrites(), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SequenceFixture, PackageCheckFailures)
{
    JtagChain chain;
    ScopedChainBridge bridge(chain);
    const std::string missing = TestDir("sequence") + "/absent.vxf";
    struct Case {
        std::string path;
        std::string dtid;
        std::string box;
    };
    const std::vector<Case> cases = {
        {package, "7",
         "Invalid firmware file:\r\n\r\nFirmware block(s) missing - File might be for different TRV-04 grabber"},
        {missing, "3", "Invalid firmware file:\r\n\r\nCould not open '" + missing + "'."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(Run(FullArgs(c.path, c.dtid)), -1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.box);
        EXPECT_EQ(Records(), (std::vector<Record>{{4, 0}, {1, 0}}));
    }
    EXPECT_EQ(bridge.Opens(), 0);
}

TEST_F(SequenceFixture, PhaseFailures)
{
    FpgaJtagConfig fpga;
    fpga.configBytes = 4000;
    struct Case {
        const char* name;
        std::string path;
        PlayerMain player;
        bool failOpen;
        std::string box;
        int phasesStarted;
    };
    const std::string badJam = MakePackage("badjam.vxf", true, 4000);
    const std::vector<Case> cases = {
        {"jam checksum", badJam, &ClockingPlayer, false, "Failed to read .JAM data", 3},
        {"no player", package, nullptr, false, "Error: no STAPL player is installed\n", 3},
        {"program exit code", package, &FailingPlayer, false, "Exit code = 10... Device programming failure\n", 3},
        {"port", package, &ClockingPlayer, true,
         "Fatal Error: I/O Error: Cannot open device at bus 1, slot 2, function 0\n", 1},
    };
    for (const Case& c : cases) {
        JtagChain chain({fpga});
        ScopedChainBridge bridge(chain, c.failOpen);
        SetPlayerMain(c.player);
        boxes.clear();
        EXPECT_EQ(Run(FullArgs(c.path)), -1) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0], c.box) << c.name;
        const auto records = Records();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back(), (Record{5, 0})) << c.name;
        int phases = 0;
        for (const Record& r : records)
            phases += r.code >= 6 && r.code <= 10;
        EXPECT_EQ(phases, c.phasesStarted) << c.name;
        EXPECT_EQ(bridge.Opens(), bridge.Closes()) << c.name;
        EXPECT_EQ(CurrentPort(), nullptr);
    }
}

TEST_F(SequenceFixture, UsageErrorsAndHandles)
{
    EXPECT_EQ(Run({}), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("Missing arguments (31), ") + kUsageText);

    // Handle -1: nothing is written, but every report still pauses.
    boxes.clear();
    JtagChain chain;
    ScopedChainBridge bridge(chain);
    const auto before = time.elapsed();
    EXPECT_EQ(Run({"-v", "-f", package, "-dtid", "3", "-slot", "2", "-func", "0", "-hb", "-1"}), 0);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ((time.elapsed() - before).count(), 4 * kProgressPauseMs);

    // A literal -1 address is an integer, but no port can be opened with it.
    boxes.clear();
    EXPECT_EQ(Run({"-bus", "-1", "-slot", "2", "-func", "0", "-f", package, "-dtid", "3"}), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Fatal Error: I/O Error: no card address given\n");
    EXPECT_EQ(bridge.Opens(), 0);
}
