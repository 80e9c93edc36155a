#include "tests/updater/chain/ChainFixture.h"

#include "updater/chain/ChainConfig.h"
#include "updater/chain/TapDriver.h"
#include "updater/common/Progress.h"
#include "updater/jtag/JtagPort.h"

#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/jtag/JtagChain.h"
#include "tests/updater/support/ChainBridge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace trv::upd;
using namespace trv::upd::test;
using sim::FpgaJtagConfig;
using sim::JtagChain;

namespace {

const char* const kArgs[] = {"jrunner", ".cdf"};

const std::string kOneFpga = "P ActionCode(Cfg)\n  Device PartName(EP3C25F324) File(\"fpga.rbf\");\n";

FpgaJtagConfig Ep3c25(std::uint32_t configBytes)
{
    FpgaJtagConfig c;
    c.configBytes = configBytes;
    return c;
}

FpgaJtagConfig Ep2c35(std::uint32_t configBytes)
{
    FpgaJtagConfig c;
    c.idcode = 0x020B40DD;
    c.boundaryCells = 483;
    c.confDoneCell = 296;
    c.configBytes = configBytes;
    return c;
}

struct ChainConfigFixture : ::testing::Test {
    trv::ManualTime time;
    trv::ScopedTime timeScope{&time, &time};
    PackageFixture pkg;
    int heartbeatPipe[2] = {-1, -1};

    void SetUp() override
    {
        SetPortAddress(1, 2, 0);
        TapDriver::SetState(RESET);
        ClearLastErrorText();
        ASSERT_EQ(pipe(heartbeatPipe), 0);
        SetProgressHandle(heartbeatPipe[1]);
    }
    void TearDown() override
    {
        SetProgressHandle(0);
        close(heartbeatPipe[0]);
        close(heartbeatPipe[1]);
        SetPortAddress(-1, -1, -1);
    }
    int Heartbeats()
    {
        fcntl(heartbeatPipe[0], F_SETFL, O_NONBLOCK);
        unsigned char rec[12];
        int n = 0;
        while (read(heartbeatPipe[0], rec, sizeof rec) == 12)
            n += rec[4] == FUPD_HEARTBEAT;
        return n;
    }
};

}  // namespace

TEST_F(ChainConfigFixture, ConfiguresAndStartsTheFpga)
{
    const auto rbf = Bitstream(5000);
    pkg.Install(kOneFpga, rbf);
    JtagChain chain({Ep3c25(5000)});
    ScopedChainBridge bridge(chain);
    EXPECT_EQ(jrun_main(2, kArgs), 0);
    EXPECT_EQ(LastErrorText(), "");
    const auto& fpga = chain.device(0);
    EXPECT_TRUE(fpga.confDone());
    ASSERT_GE(fpga.configurationData().size(), rbf.size());
    EXPECT_TRUE(std::equal(rbf.begin(), rbf.end(), fpga.configurationData().begin()));
    EXPECT_EQ(fpga.configurationStreams(), 1u);
    EXPECT_GE(fpga.startupClocks(), 200u);
    EXPECT_EQ(chain.lastWritten(), kPinWordRelease);
    EXPECT_EQ(bridge.Opens(), 1);
    EXPECT_EQ(bridge.Closes(), 1);
    EXPECT_EQ(CurrentPort(), nullptr);

    EXPECT_EQ(jrun_pulse_nconfig(2, kArgs), 0);
    EXPECT_EQ(LastErrorText(), "");
    EXPECT_GE(fpga.pulseNconfigClocks(), 200u);
    EXPECT_FALSE(fpga.confDone());
    EXPECT_EQ(chain.lastWritten(), kPinWordRelease);
    EXPECT_EQ(bridge.Closes(), 2);
}

TEST_F(ChainConfigFixture, HeaderSkipByIdcode)
{
    EXPECT_EQ(BitstreamSkip(0x020810DD), 44u);
    EXPECT_EQ(BitstreamSkip(0x020B40DD), 44u);
    EXPECT_EQ(BitstreamSkip(0x020F30DD), 0u);
    EXPECT_EQ(BitstreamSkip(0x02080000), 0u);
    EXPECT_EQ(BitstreamSkip(0x020B10DD), 44u);
    EXPECT_EQ(BitstreamSkip(0x020B60DD), 44u);

    const auto rbf = Bitstream(1000);
    pkg.Install("P ActionCode(Cfg) PartName(EP2C35F484) File(c2.rbf);\n", rbf);
    JtagChain chain({Ep2c35(956)});
    ScopedChainBridge bridge(chain);
    EXPECT_EQ(jrun_main(2, kArgs), 0);
    const auto& data = chain.device(0).configurationData();
    ASSERT_GE(data.size(), 956u);
    EXPECT_TRUE(std::equal(rbf.begin() + 44, rbf.end(), data.begin()));

    // Shorter than the header to skip: refused instead of read past its end.
    pkg.Install("P ActionCode(Cfg) PartName(EP2C35F484) File(c2.rbf);\n", Bitstream(43), "short.vxf");
    EXPECT_EQ(jrun_main(2, kArgs), 1);
    EXPECT_EQ(LastErrorText(), "Error: Programming file too short (43 bytes)!\n");
    EXPECT_EQ(CurrentPort(), nullptr);
}

TEST_F(ChainConfigFixture, HeartbeatsOncePer64KiBStartingWithTheFirstByte)
{
    for (std::size_t size : {std::size_t{131072}, std::size_t{131073}}) {
        pkg.Install(kOneFpga, Bitstream(size), "hb" + std::to_string(size) + ".vxf");
        JtagChain chain({Ep3c25(static_cast<std::uint32_t>(size))});
        ScopedChainBridge bridge(chain);
        Heartbeats();
        EXPECT_EQ(jrun_main(2, kArgs), 0);
        EXPECT_EQ(Heartbeats(), size == 131072 ? 2 : 3);
    }
}

TEST_F(ChainConfigFixture, ChainFaults)
{
    struct Case {
        const char* name;
        std::string cdf;
        std::vector<FpgaJtagConfig> model;
        std::optional<int> stuckTdo;
        int result;
        std::string error;
    };
    FpgaJtagConfig other = Ep3c25(100);
    other.idcode = 0x020F10DD;
    const std::vector<Case> cases = {
        {"one device too many",
         kOneFpga,
         {Ep3c25(100), Ep3c25(100)},
         std::nullopt,
         1,
         "Error: JTAG chain broken or #device in chain unmatch!\n"},
        {"wrong idcode", kOneFpga, {other}, std::nullopt, 1, "Error: Expected 0x20F30DD but detected 0x20F10DD!\n"},
        {"TDO stuck low", kOneFpga, {Ep3c25(100)}, 0, 1, "Error: JTAG chain broken!\nError: Bits unloaded: 0x0\n"},
        {"IR length missing",
         "P ActionCode(Cfg) PartName(EP3C25F324) File(a.rbf);\nP ActionCode(Ign) PartName(EPM240);\n",
         {Ep3c25(100)},
         std::nullopt,
         1,
         "Error: JTAG instruction length of device #1 NOT specified!\n"},
        {"programming file not a bitstream",
         "P ActionCode(Cfg) PartName(EP3C25F324) File(a.sof);\n",
         {Ep3c25(100)},
         std::nullopt,
         1,
         "Error: Could not open programming file #1: \"A.SOF\"\n"},
        {"never configured",
         kOneFpga,
         {Ep3c25(100000)},
         std::nullopt,
         1,
         "Error: Device #1 (EP3C25F324) not configured: CONF_DONE not set after 3 attempts!\n"},
    };
    for (const Case& c : cases) {
        pkg.Install(c.cdf, Bitstream(100), std::string(c.name) + ".vxf");
        JtagChain chain(c.model);
        chain.setTdoStuck(c.stuckTdo);
        ScopedChainBridge bridge(chain);
        ClearLastErrorText();
        EXPECT_EQ(jrun_main(2, kArgs), c.result) << c.name;
        EXPECT_EQ(LastErrorText(), c.error) << c.name;
        EXPECT_EQ(bridge.Opens(), bridge.Closes()) << c.name;
        EXPECT_EQ(chain.device(0).startupClocks(), 0u) << c.name;
        if (std::string(c.name) == "never configured") {
            EXPECT_EQ(chain.device(0).configurationStreams(), 3u);
        }
    }
}

TEST_F(ChainConfigFixture, BypassPositionNeitherComparedNorConfigured)
{
    // The second described position is unknown to the part table: its IDCODE
    // is 0 and it is bypassed although it asks for configuration.
    FpgaJtagConfig cpld = Ep3c25(0);
    cpld.idcode = 0x12345678;
    pkg.Install(kOneFpga + "P ActionCode(Cfg) PartName(EPM240) InstructionReg(10) File(b.rbf);\n", Bitstream(300));
    JtagChain chain({Ep3c25(300), cpld});
    ScopedChainBridge bridge(chain);
    EXPECT_EQ(jrun_main(2, kArgs), 0);
    EXPECT_EQ(LastErrorText(), "");
    EXPECT_TRUE(chain.device(0).confDone());
    EXPECT_EQ(chain.device(1).configurationStreams(), 0u);
    EXPECT_GE(chain.device(1).startupClocks(), 200u);
}

TEST_F(ChainConfigFixture, MixedFamiliesAreEachConfigured)
{
    // A Cyclone (44-byte header skipped) before a Cyclone III (nothing
    // skipped). Each device checks its image, so a header skipped for the
    // wrong part leaves CONF_DONE low.
    const auto rbf = Bitstream(2000);
    auto Sum = [&rbf](std::size_t from, std::size_t n) { return VXFReader::Adler32(rbf.data() + from, n); };
    FpgaJtagConfig cyclone;
    cyclone.idcode = 0x020840DD;
    cyclone.boundaryCells = 310;
    cyclone.confDoneCell = 197;
    cyclone.configBytes = 1956;
    cyclone.configSum = Sum(44, 1956);
    FpgaJtagConfig cyclone3 = Ep3c25(2000);
    cyclone3.configSum = Sum(0, 2000);
    pkg.Install(
        "P ActionCode(Cfg) PartName(EP1C20F324) File(a.rbf);\n"
        "P ActionCode(Cfg) PartName(EP3C25F324) File(a.rbf);\n",
        rbf);
    JtagChain chain({cyclone, cyclone3});
    ScopedChainBridge bridge(chain);
    EXPECT_EQ(jrun_main(2, kArgs), 0);
    EXPECT_EQ(LastErrorText(), "");
    EXPECT_EQ(Chain().familyIndex, 14);
    EXPECT_TRUE(chain.device(0).confDone());
    EXPECT_TRUE(chain.device(1).confDone());
    EXPECT_EQ(chain.device(0).configurationStreams(), 1u);
    EXPECT_EQ(chain.device(1).configurationStreams(), 1u);
}

TEST_F(ChainConfigFixture, PositionWithoutIdentityIsTriedButNotReported)
{
    // No part name: IDCODE 0. The attempts load BYPASS and never see
    // CONF_DONE; such a position is not a configuration failure.
    pkg.Install("P ActionCode(Cfg) InstructionReg(10) File(a.rbf);\n", Bitstream(100));
    JtagChain chain({Ep3c25(100)});
    ScopedChainBridge bridge(chain);
    EXPECT_EQ(jrun_main(2, kArgs), 0);
    EXPECT_EQ(LastErrorText(), "");
    EXPECT_EQ(chain.device(0).configurationStreams(), 0u);
    EXPECT_EQ(chain.device(0).startupClocks(), 0u);
}

TEST_F(ChainConfigFixture, EntryPointFailuresBeforeAnyJtagAccess)
{
    JtagChain chain;
    ScopedChainBridge bridge(chain);
    const char* const one[] = {"jrunner"};
    EXPECT_EQ(jrun_main(1, one), 1);
    EXPECT_EQ(LastErrorText(),
              "Error: Invalid number of argument! \nSyntax: \"jrunner <Chain Description File(.cdf)>\"\n");
    EXPECT_EQ(jrun_main(2, kArgs), 1);  // no package installed
    EXPECT_EQ(LastErrorText(), "Error: Could not open Chain Description File (CDF): \".cdf\"!\n");

    pkg.Install(kOneFpga, Bitstream(10));
    SetPortAddress(1, -1, 0);
    EXPECT_EQ(jrun_main(2, kArgs), 1);
    EXPECT_EQ(LastErrorText(), "Error: No card address given, JTAG port not opened!\n");
    EXPECT_EQ(jrun_pulse_nconfig(2, kArgs), 1);
    EXPECT_EQ(bridge.Opens(), 0);
    EXPECT_EQ(chain.pinWrites(), 0u);

    SetPortAddress(1, 2, 0);
    pkg.Install("nothing here\n", Bitstream(10), "empty.vxf");
    ClearLastErrorText();
    EXPECT_EQ(jrun_pulse_nconfig(2, kArgs), 1);
    EXPECT_EQ(LastErrorText(), "Error: CDF Parsing error");
    ClearLastErrorText();
    EXPECT_EQ(jrun_main(2, kArgs), 1);
    EXPECT_EQ(LastErrorText(), "");
    EXPECT_EQ(bridge.Opens(), bridge.Closes());
}
