// A whole firmware update as an outside program asks for it: the exported API
// finds the card, starts the updater program from the shared folder, and the
// updater configures the card and runs the package's STAPL program, which
// writes the card's flash. The card then reports the package's versions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/updater/stapl/ConfigureProgram.h"
#include "tests/updater/stapl/VendorProgram.h"
#include "tests/updater/support/PackageBuilder.h"
#include "trvapi32.h"

namespace {

using namespace trv::upd::test;

constexpr int32_t kFpgaVersion = 0x000A0002;  // what the library expects of the card
constexpr int32_t kFirmwareVersion = 0x01070004;

int CardInt(int card, int id)
{
    int value = 0;
    EXPECT_EQ(TRVAPI_Device_GetCardInfo(card, 0, id, 4, &value), 0) << "info " << id;
    return value;
}

TEST(FirmwareUpdateThroughTheApi, TheCardTakesThePackagesVersions)
{
    const std::string dir = TestDir("api_update");
    const std::string bench = dir + "/bench.json";
    WriteFile(bench, BytesOf(R"({ "cards": [ { "model": "displayport", "serial": "D001F0401",)"
                             R"( "jtag": { "devices": [ { "configBytes": 8000 } ] } } ] })"));
    setenv("TRV_SIM_CONFIG", bench.c_str(), 1);
    // Fresh card state (versions, flash) for this run; the updater inherits it.
    const std::string state = TestDir("api_update_state");
    std::filesystem::remove_all(state);
    std::filesystem::create_directories(state);
    // The card model keeps state only in a folder private to the user.
    std::filesystem::permissions(state, std::filesystem::perms::owner_all);
    setenv("TRV_SIM_STATE_DIR", state.c_str(), 1);

    using namespace trv::stapl::test;
    struct Case {
        const char* what;
        int32_t firmwareVersion;
        std::string program;
    };
    VendorProgramOptions vendor;
    vendor.flashImage = FlashImage(kFpgaVersion, kFirmwareVersion + 1);
    // Our own flash program, then a configuration program as vendor tools
    // write them (compressed image past 8 KiB, list tables, CONF_DONE check)
    // whose PROGRAM action also writes the flash.
    const Case cases[] = {
        {"flash program", kFirmwareVersion, FlashProgram(FlashImage(kFpgaVersion, kFirmwareVersion))},
        {"vendor-style program", kFirmwareVersion + 1,
         VendorConfigureProgram(ConfigurationLikeImage(20'000, 9), vendor)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string package = WriteDisplayPortPackage(dir + "/fw update.vxf", c.program);
        ASSERT_EQ(TRVAPI_Initialize(), 0);
        int type = 0;
        ASSERT_EQ(TRVAPI_Device_Enum(0, &type), 0);
        EXPECT_EQ(type, 4);
        ASSERT_NE(CardInt(0, 5), c.firmwareVersion);

        EXPECT_EQ(TRVAPI_Device_UpdateFirmware(0, (dir + "/missing.vxf").c_str()), ERR_FILE_NOT_FOUND);
        ASSERT_EQ(TRVAPI_Device_UpdateFirmware(0, package.c_str()), 0);

        // A new probe of the card reads the versions the update left.
        EXPECT_EQ(TRVAPI_Device_GetCardInfo(0, 0, -1, 0, nullptr), 0);
        EXPECT_EQ(CardInt(0, 4), kFpgaVersion);
        EXPECT_EQ(CardInt(0, 5), c.firmwareVersion);
        EXPECT_EQ(CardInt(0, 6), 1);
        TRVAPI_Uninitialize();
    }
    unsetenv("TRV_SIM_CONFIG");
}

}  // namespace
