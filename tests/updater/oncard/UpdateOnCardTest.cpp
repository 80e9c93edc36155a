#include "updater/app/UpdateSequence.h"
#include "updater/chain/TapDriver.h"
#include "updater/common/PlayerInterface.h"
#include "updater/common/Progress.h"
#include "updater/jtag/JtagPort.h"
#include "updater/vxf/VXFReader.h"

#include "device/plx/PlxApi.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/core/Bench.h"
#include "sim/core/CardConfig.h"
#include "sim/jtag/CardJtag.h"
#include "tests/updater/support/PackageBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using namespace trv::upd;
using namespace trv::upd::test;

namespace {

constexpr std::uint32_t kNewFpgaVersion = 0x00030007;
constexpr std::uint32_t kNewFirmwareVersion = 0x01050209;

// Shifts a DR value of n bits with the exit on its last bit, into Update-DR.
void ShiftDr(TapDriver& tap, unsigned n, std::uint32_t value)
{
    tap.GotoShiftDR();
    tap.Port().ShiftBits(n, value, true);
    tap.Step(1);
    tap.Step(1);
}

// Stands in for the package's STAPL program: writes the flash image header
// through the model FPGA's flash instructions, as a program would.
int FlashWritingPlayer(int, const char* const[], const std::uint8_t*, std::size_t)
{
    JtagPort& port = OpenCurrentPort();
    TapDriver tap(port);
    tap.ResetTap();
    tap.LoadInstruction(1, 0x00C);
    ShiftDr(tap, 32, 0);
    tap.LoadInstruction(1, 0x00E);
    const std::uint32_t words[] = {sim::kFlashImageMagic, kNewFpgaVersion, kNewFirmwareVersion};
    tap.GotoShiftDR();
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b)
            port.ShiftBits(8, (words[w] >> (8 * b)) & 0xFF, w == 2 && b == 3);
    tap.Step(1);
    tap.Step(1);
    tap.GotoIdle();
    CloseCurrentPort(kPinWordRelease);
    return 0;
}

std::string BenchJson(std::size_t configBytes, const std::string& extraDevice = "")
{
    return R"({ "clock": "manual", "cards": [
      { "model": "displayport", "serial": "D0000201",
        "jtag": { "devices": [ { "idcode": "0x020F30DD", "configBytes": )" +
           std::to_string(configBytes) + "}" + extraDevice + R"( ] } } ] })";
}

struct OnCardFixture : ::testing::Test {
    trv::ManualTime time;
    trv::ScopedTime timeScope{&time, &time};
    std::string stateDir = TestDir("oncard/state");
    int fds[2] = {-1, -1};
    std::vector<std::string> boxes;

    void SetUp() override
    {
        std::filesystem::remove_all(stateDir);
        std::filesystem::create_directories(stateDir);
        ASSERT_EQ(pipe(fds), 0);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        SetPlayerMain(&FlashWritingPlayer);
        TapDriver::SetState(RESET);
    }
    void TearDown() override
    {
        SetPlayerMain(nullptr);
        close(fds[0]);
        close(fds[1]);
    }
    std::shared_ptr<sim::Bench> MakeBench(const std::string& json)
    {
        sim::BenchOptions o;
        o.stateDir = stateDir;
        return sim::Bench::fromJson(json, o);
    }
    std::string Package(std::size_t rbfSize)
    {
        std::vector<std::uint8_t> rbf(rbfSize);
        for (std::size_t i = 0; i < rbfSize; ++i)
            rbf[i] = static_cast<std::uint8_t>(i ^ (i >> 9));
        const std::string path = TestDir("oncard") + "/fw.vxf";
        WriteFile(path,
                  BuildPackage({
                      PackageBlock{3, VXF_BLOCK_CDF, 1, 0, 1,
                                   BytesOf("P ActionCode(Cfg)\n Device PartName(EP3C25F324) File(\"fpga.rbf\");\n")},
                      PackageBlock{3, VXF_BLOCK_JAM, 0x0105, 2, 9, BytesOf("NOTE \"program\";\n")},
                      PackageBlock{3, VXF_BLOCK_RBF, 7, 3, 0, rbf},
                  }));
        return path;
    }
    int Run(sim::SimCard& card, const std::string& package)
    {
        const PlxDeviceKey k = card.bridgeKey();
        const std::vector<std::string> args = {"TRVFwUpd32",
                                               "-bus",
                                               std::to_string(k.bus()),
                                               "-slot",
                                               std::to_string(k.slot()),
                                               "-func",
                                               std::to_string(k.function()),
                                               "-f",
                                               package,
                                               "-dtid",
                                               "3",
                                               "-hb",
                                               std::to_string(fds[1])};
        std::vector<const char*> argv;
        for (const auto& a : args)
            argv.push_back(a.c_str());
        return RunUpdater(static_cast<int>(argv.size()), argv.data(),
                          [this](const std::string& t) { boxes.push_back(t); });
    }
    std::vector<std::uint32_t> Codes()
    {
        std::vector<std::uint32_t> codes;
        unsigned char r[12];
        while (read(fds[0], r, sizeof r) == 12)
            codes.push_back(vxf::GetLe32(r + 4));
        return codes;
    }
};

}  // namespace

TEST_F(OnCardFixture, FullUpdateThroughTheBridgeReachesTheFlash)
{
    const std::size_t size = 370000;
    auto bench = MakeBench(BenchJson(size));
    ScopedPlxBackend use(bench);
    sim::SimCard& card = bench->card(0);
    sim::JtagChain* chain = sim::CardJtagChain(card);
    ASSERT_NE(chain, nullptr);
    const std::string package = Package(size);

    card.accessLog().setEnabled(true);
    EXPECT_EQ(Run(card, package), 0) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_TRUE(boxes.empty());
    const auto codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), FUPD_HEARTBEAT), 6);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), static_cast<std::uint32_t>(FUPD_DONE));

    const sim::FpgaJtagDevice& fpga = chain->device(0);
    EXPECT_EQ(fpga.configurationStreams(), 1u);
    EXPECT_GE(fpga.configurationData().size(), size);
    EXPECT_GE(fpga.startupClocks(), 200u);
    EXPECT_GE(fpga.pulseNconfigClocks(), 200u);
    EXPECT_EQ(chain->lastWritten(), kPinWordRelease);
    // The card logged the pin writes: the release phase opens with 0x70 and
    // closes with 0x1010.
    std::vector<std::uint32_t> pinWrites;
    for (const sim::RegisterAccess& a : card.accessLog().entries())
        if (a.write && a.bar == 0 && a.offset == 0x1020)
            pinWrites.push_back(a.value);
    ASSERT_GE(pinWrites.size(), 2u);
    EXPECT_EQ(pinWrites[pinWrites.size() - 2], kPinWordOpen);
    EXPECT_EQ(pinWrites.back(), kPinWordRelease);

    // The reconfiguration loaded the flash image: the card reports the new
    // versions, also to a later process that builds its own bench.
    EXPECT_EQ(card.fpgaVersion(), kNewFpgaVersion);
    EXPECT_EQ(card.firmwareVersion(), kNewFirmwareVersion);
    auto later = MakeBench(BenchJson(size));
    EXPECT_EQ(later->card(0).firmwareVersion(), kNewFirmwareVersion);
}

TEST_F(OnCardFixture, ChainOnTheCardLongerThanDescribedFailsPhaseTwo)
{
    auto bench =
        MakeBench(BenchJson(1000, R"(, { "idcode": "0x020B40DD", "boundaryCells": 483, "confDoneCell": 296 })"));
    ScopedPlxBackend use(bench);
    EXPECT_EQ(Run(bench->card(0), Package(1000)), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: JTAG chain broken or #device in chain unmatch!\n");
    const auto codes = Codes();
    EXPECT_EQ(codes.back(), static_cast<std::uint32_t>(FUPD_FAILED));
}

TEST_F(OnCardFixture, WrongAddressFailsThePortCheck)
{
    auto bench = MakeBench(BenchJson(1000));
    ScopedPlxBackend use(bench);
    const std::vector<const char*> argv = {"TRVFwUpd32", "-bus", "77",    "-slot", "0", "-func",
                                           "0",          "-f",   nullptr, "-dtid", "3"};
    const std::string package = Package(1000);
    auto args = argv;
    args[8] = package.c_str();
    EXPECT_EQ(
        RunUpdater(static_cast<int>(args.size()), args.data(), [this](const std::string& t) { boxes.push_back(t); }),
        -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Fatal Error: I/O Error: Cannot open device at bus 77, slot 0, function 0\n");
}

TEST(CardJtagConfig, BadEntriesNameTheField)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"jtag": {"devices": []}})", "jtag.devices: a chain holds 1 to 10 devices"},
        {R"({"jtag": {"devices": [{"idcode": "0xZZ"}]}})",
         "jtag.devices[0].idcode: \"0xZZ\" is not a number (0 to 4294967295)"},
        {R"({"jtag": {"devices": [{"irLength": 33}]}})", "jtag.devices[0].irLength: 33 is outside 1 to 32"},
        {R"({"jtag": {"devices": [{}, {"irLength": 0}]}})", "jtag.devices[1].irLength: 0 is outside 1 to 32"},
        {R"({"jtag": {"devices": [{"colour": 1}]}})", "jtag.devices[0].colour: unknown field"},
    };
    for (const auto& [json, message] : cases) {
        try {
            sim::ParseJtagConfig(nlohmann::json::parse(json));
            ADD_FAILURE() << json;
        } catch (const sim::ConfigError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    EXPECT_TRUE(sim::ParseJtagConfig(nlohmann::json::object()).empty());
}
