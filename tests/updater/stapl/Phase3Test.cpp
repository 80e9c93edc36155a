// Phase 3 as the update sequence runs it: the package's Jam block, through the
// installed player, onto the model chain.
#include <gtest/gtest.h>

#include <random>

#include "sim/jtag/JtagChain.h"
#include "tests/updater/stapl/ConfigureProgram.h"
#include "tests/updater/stapl/CountingLoop.h"
#include "tests/updater/stapl/VendorProgram.h"
#include "tests/updater/support/ChainBridge.h"
#include "tests/updater/support/PackageBuilder.h"
#include "updater/common/LastErrorText.h"
#include "updater/common/PlayerInterface.h"
#include "updater/jtag/JtagPort.h"
#include "updater/stapl/BusyLoop.h"
#include "updater/vxf/VXFReader.h"

namespace trv::stapl::test {
namespace {

std::vector<uint8_t> Bitstream(size_t n)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    v[0] &= 0xFE;  // an image of this device class opens with a zero bit
    return v;
}

class Phase3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetBusyLoop(&loop_);
        upd::InstallStaplPlayer();
        upd::SetPortAddress(4, 0, 0);
        upd::ClearLastErrorText();
    }
    void TearDown() override
    {
        upd::SetPlayerMain(nullptr);
        upd::SetPortAddress(-1, -1, -1);
        SetBusyLoop(previous_);
    }

    // Reads the Jam block back from a package file and runs it the way the
    // update sequence does.
    int RunPackage(const std::string& program)
    {
        upd::test::PackageBlock jam;
        jam.devTypeId = DEVTYPEID_DP;
        jam.blockType = VXF_BLOCK_JAM;
        jam.payload.assign(program.begin(), program.end());
        const std::string path = upd::test::TestDir("stapl_phase3") + "/update.vxf";
        upd::test::WriteFile(path, upd::test::BuildPackage({jam}));
        VXFReader reader(path);
        std::unique_ptr<uint8_t[]> data;
        uint32_t size = 0;
        EXPECT_EQ(reader.ReadBlockData(DEVTYPEID_DP, VXF_BLOCK_JAM, data, size), VXF_OK);
        const char* args[] = {"jamplay", "-aprogram", ".jam"};
        return upd::RunPlayer(3, args, data.get(), size);
    }

    sim::JtagChain chain;

private:
    CountingLoop loop_;
    BusyLoop* previous_ = nullptr;
};

TEST_F(Phase3, TheProgramActionConfiguresTheModelFpga)
{
    const std::vector<uint8_t> bitstream = Bitstream(20000);
    upd::test::ScopedChainBridge bridge(chain);
    EXPECT_EQ(RunPackage(ConfigureProgram(bitstream)), 0);
    EXPECT_EQ(upd::LastErrorText(), "");
    const sim::FpgaJtagDevice& fpga = chain.device(0);
    EXPECT_TRUE(fpga.confDone());
    EXPECT_EQ(fpga.configurationData(), bitstream);
    EXPECT_GE(fpga.startupClocks(), 200u);
    EXPECT_EQ(bridge.Opens(), 1);
    EXPECT_EQ(bridge.Closes(), 1);
    EXPECT_EQ(chain.lastWritten(), upd::kPinWordRelease);
}

TEST_F(Phase3, ARefusedStreamFailsThePhaseWithTheExitCodeText)
{
    // The device expects a longer image than the program holds.
    sim::FpgaJtagConfig fpga;
    fpga.configBytes = 65;
    sim::JtagChain expectsMore({fpga});
    upd::test::ScopedChainBridge bridge(expectsMore);
    EXPECT_EQ(RunPackage(ConfigureProgram(Bitstream(64))), 0);
    EXPECT_EQ(upd::LastErrorText(), "Exit code = 10... Device programming failure\n");
    EXPECT_FALSE(expectsMore.device(0).confDone());
    EXPECT_EQ(expectsMore.device(0).configurationStreams(), 1u);
}

TEST_F(Phase3, ADamagedProgramNeverReachesTheChain)
{
    std::string program = ConfigureProgram(Bitstream(64));
    program[program.find("EXIT 10")] = 'e';
    upd::test::ScopedChainBridge bridge(chain);
    EXPECT_EQ(RunPackage(program), 0);
    EXPECT_EQ(upd::LastErrorText().rfind("CRC mismatch: expected ", 0), 0u) << upd::LastErrorText();
    EXPECT_EQ(bridge.Opens(), 0);
    EXPECT_EQ(chain.device(0).configurationStreams(), 0u);
}

// The configuration flash beside the FPGA, in memory.
class MemoryFlash final : public sim::FlashStore {
public:
    uint32_t size() const override { return static_cast<uint32_t>(bytes.size()); }
    uint8_t read(uint32_t address) const override { return bytes.at(address); }
    void write(uint32_t address, uint8_t value) override { bytes.at(address) = value; }
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4096, 0xFF);
};

TEST_F(Phase3, AVendorStyleProgramConfiguresTheFpgaAndWritesTheFlash)
{
    const std::vector<uint8_t> image = ConfigurationLikeImage(60'000, 5);
    VendorProgramOptions o;
    o.flashImage = FlashImage(0x00030001, 0x01020003);
    MemoryFlash flash;
    chain.device(0).attachFlash(&flash);
    upd::test::ScopedChainBridge bridge(chain);
    EXPECT_EQ(RunPackage(VendorConfigureProgram(image, o)), 0);
    EXPECT_EQ(upd::LastErrorText(), "");
    const sim::FpgaJtagDevice& fpga = chain.device(0);
    EXPECT_TRUE(fpga.confDone());
    EXPECT_EQ(fpga.configurationStreams(), 1u);
    EXPECT_EQ(fpga.configurationData(), image);
    EXPECT_GE(fpga.startupClocks(), 200u);
    EXPECT_TRUE(std::equal(o.flashImage.begin(), o.flashImage.end(), flash.bytes.begin()));
    EXPECT_EQ(bridge.Closes(), 1);
}

TEST_F(Phase3, AVendorStyleProgramStopsOnAnotherDeviceOrARefusedImage)
{
    const std::vector<uint8_t> image = ConfigurationLikeImage(9000, 6);
    struct Case {
        const char* what;
        sim::FpgaJtagConfig fpga;
        const char* text;
    };
    sim::FpgaJtagConfig otherPart;
    otherPart.idcode = 0x020B40DD;
    sim::FpgaJtagConfig longerImage;
    longerImage.configBytes = 9001;
    const Case cases[] = {
        {"an IDCODE the table does not hold", otherPart, "Exit code = 6... Unrecognized device\n"},
        {"CONF_DONE stays low", longerImage, "Exit code = 10... Device programming failure\n"},
    };
    for (const Case& c : cases) {
        upd::ClearLastErrorText();
        sim::JtagChain other({c.fpga});
        upd::test::ScopedChainBridge bridge(other);
        VendorProgramOptions o;
        o.flashImage = FlashImage(1, 2);
        EXPECT_EQ(RunPackage(VendorConfigureProgram(image, o)), 0) << c.what;
        EXPECT_EQ(upd::LastErrorText(), c.text) << c.what;
        EXPECT_FALSE(other.device(0).confDone()) << c.what;
    }
}

}  // namespace
}  // namespace trv::stapl::test
