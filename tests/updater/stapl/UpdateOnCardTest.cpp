// A whole update of a model card with the STAPL player as phase 3: the
// package's own program writes the flash, and after the reconfiguration the
// card reports the package's versions.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/plx/PlxApi.h"
#include "device/plx/PlxBackend.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/core/Bench.h"
#include "sim/jtag/CardJtag.h"
#include "tests/updater/stapl/ConfigureProgram.h"
#include "tests/updater/stapl/CountingLoop.h"
#include "tests/updater/support/PackageBuilder.h"
#include "updater/app/UpdateSequence.h"
#include "updater/common/PlayerInterface.h"
#include "updater/jtag/JtagPort.h"
#include "updater/stapl/BusyLoop.h"
#include "updater/vxf/VXFReader.h"

namespace trv::stapl::test {
namespace {

constexpr uint32_t kFpgaVersion = 0x00040001;
constexpr uint32_t kFirmwareVersion = 0x01060003;

class UpdateOnCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(stateDir_);
        std::filesystem::create_directories(stateDir_);
        previousLoop_ = SetBusyLoop(&loop_);
        upd::InstallStaplPlayer();
    }
    void TearDown() override
    {
        upd::SetPlayerMain(nullptr);
        SetBusyLoop(previousLoop_);
    }

    std::shared_ptr<::sim::Bench> MakeBench()
    {
        ::sim::BenchOptions o;
        o.stateDir = stateDir_;
        return ::sim::Bench::fromJson(R"({ "clock": "manual", "cards": [
            { "model": "displayport", "serial": "D0000301",
              "jtag": { "devices": [ { "idcode": "0x020F30DD", "configBytes": 4096 } ] } } ] })",
                                      o);
    }

    std::string Package(const std::string& program)
    {
        std::vector<uint8_t> rbf(4096);
        for (size_t i = 0; i < rbf.size(); ++i)
            rbf[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        const std::string path = upd::test::TestDir("stapl_oncard") + "/fw.vxf";
        upd::test::WriteFile(
            path, upd::test::BuildPackage({
                      upd::test::PackageBlock{
                          3, VXF_BLOCK_CDF, 1, 0, 1,
                          upd::test::BytesOf("P ActionCode(Cfg)\n Device PartName(EP3C25F324) File(\"fpga.rbf\");\n")},
                      upd::test::PackageBlock{3, VXF_BLOCK_JAM, 3, 1, 6, upd::test::BytesOf(program)},
                      upd::test::PackageBlock{3, VXF_BLOCK_RBF, 1, 4, 0, rbf},
                  }));
        return path;
    }

    int Run(::sim::SimCard& card, const std::string& package)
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
                                               "3"};
        std::vector<const char*> argv;
        for (const auto& a : args)
            argv.push_back(a.c_str());
        return upd::RunUpdater(static_cast<int>(argv.size()), argv.data(),
                               [this](const std::string& t) { boxes.push_back(t); });
    }

    trv::ManualTime time_;
    trv::ScopedTime timeScope_{&time_, &time_};
    std::vector<std::string> boxes;

private:
    std::string stateDir_ = upd::test::TestDir("stapl_oncard/state");
    CountingLoop loop_;
    BusyLoop* previousLoop_ = nullptr;
};

TEST_F(UpdateOnCard, ThePackagesProgramWritesTheFlashAndTheCardTakesItsVersions)
{
    auto bench = MakeBench();
    ScopedPlxBackend use(bench);
    ::sim::SimCard& card = bench->card(0);
    const std::string package = Package(FlashProgram(FlashImage(kFpgaVersion, kFirmwareVersion)));

    EXPECT_EQ(Run(card, package), 0) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(card.fpgaVersion(), kFpgaVersion);
    EXPECT_EQ(card.firmwareVersion(), kFirmwareVersion);
    ::sim::JtagChain* chain = ::sim::CardJtagChain(card);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->lastWritten(), upd::kPinWordRelease);
}

TEST_F(UpdateOnCard, AProgramThatFailsStopsTheUpdateWithItsText)
{
    auto bench = MakeBench();
    ScopedPlxBackend use(bench);
    ::sim::SimCard& card = bench->card(0);
    const uint32_t before = card.firmwareVersion();
    const std::string package = Package("ACTION PROGRAM = P;\nPROCEDURE P;\n  EXIT 8;\nENDPROC;\n");
    EXPECT_EQ(Run(card, package), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Exit code = 8... Erase failure\n");
    EXPECT_EQ(card.firmwareVersion(), before);
}

}  // namespace
}  // namespace trv::stapl::test
