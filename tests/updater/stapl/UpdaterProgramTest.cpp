// The updater program itself, with the player linked in: a package's STAPL
// program writes the model card's flash in a process of its own, and a later
// process finds the package's versions on the card.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/core/Bench.h"
#include "tests/updater/stapl/ConfigureProgram.h"
#include "tests/updater/support/PackageBuilder.h"
#include "tests/updater/support/ProgramRun.h"
#include "updater/vxf/VXFReader.h"

namespace trv::stapl::test {
namespace {

constexpr uint32_t kFpgaVersion = 0x00050002;
constexpr uint32_t kFirmwareVersion = 0x01070004;

TEST(UpdaterProgramWithPlayer, AFullUpdateLeavesThePackagesVersionsOnTheCard)
{
    if (!std::getenv("TRV_UPDATER_EXE"))
        GTEST_SKIP() << "TRV_UPDATER_EXE names the program under test";
    const std::string dir = upd::test::TestDir("stapl_program");
    const std::string json = R"({ "clock": "manual", "cards": [ { "model": "displayport", "serial": "D0000401",)"
                             R"( "jtag": { "devices": [ { "configBytes": 8000 } ] } } ] })";
    const std::string benchPath = dir + "/bench.json";
    upd::test::WriteFile(benchPath, upd::test::BytesOf(json));
    std::vector<uint8_t> rbf(8000);
    for (size_t i = 0; i < rbf.size(); ++i)
        rbf[i] = static_cast<uint8_t>(i * 29 + 3);
    const std::string package = dir + "/fw.vxf";
    upd::test::WriteFile(
        package,
        upd::test::BuildPackage({
            upd::test::PackageBlock{3, VXF_BLOCK_CDF, 1, 0, 1,
                                    upd::test::BytesOf("P ActionCode(Cfg)\n PartName(EP3C25F324) File(\"f.rbf\");\n")},
            upd::test::PackageBlock{3, VXF_BLOCK_JAM, 4, 1, 7,
                                    upd::test::BytesOf(FlashProgram(FlashImage(kFpgaVersion, kFirmwareVersion)))},
            upd::test::PackageBlock{3, VXF_BLOCK_RBF, 2, 5, 0, rbf},
        }));

    setenv("TRV_SIM_CONFIG", benchPath.c_str(), 1);
    const upd::test::ProgramOutcome o = upd::test::RunProgram(
        std::getenv("TRV_UPDATER_EXE"), {"-bus", "1", "-slot", "0", "-func", "0", "-f", package, "-dtid", "3"});
    EXPECT_EQ(o.exitStatus, 0) << o.err;
    EXPECT_EQ(o.err, "");
    auto later = ::sim::Bench::fromEnvironment();
    unsetenv("TRV_SIM_CONFIG");
    EXPECT_EQ(later->card(0).fpgaVersion(), kFpgaVersion);
    EXPECT_EQ(later->card(0).firmwareVersion(), kFirmwareVersion);
}

}  // namespace
}  // namespace trv::stapl::test
