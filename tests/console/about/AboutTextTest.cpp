// The about box's text from the installed release, the versions and the
// devices of model benches, read through the exported API.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/about/AboutText.h"
#include "tests/console/about/ApiAboutSource.h"
#include "tests/device/cards/CardTestSupport.h"
#include "trv_version.h"

namespace {

using trv::console::AboutLines;
using trv::console::GetFileVersionText;
using Lines = std::vector<std::string>;

const std::string kConsoleVersion = std::to_string(TRV_VERSION_MAJOR) + "." + std::to_string(TRV_VERSION_MINOR) + "." +
                                    std::to_string(TRV_VERSION_PATCH);
const std::string kApiLine = "TRV [Internal API] Version " + kConsoleVersion;

class AboutText : public cardtest::BenchFixture {
protected:
    void TearDown() override
    {
        TRVAPI_Uninitialize();
        cardtest::BenchFixture::TearDown();
    }
    Lines Build(const std::string& bench, int instVer)
    {
        UseBench(bench);
        EXPECT_EQ(TRVAPI_Initialize(), 0);
        return AboutLines(instVer, GetFileVersionText(), abouttest::ApiAboutSource());
    }
    // The device name as the library reports it.
    static std::string DeviceName(int index)
    {
        auto device = abouttest::ApiAboutSource().GetDevice(index);
        return device ? device->name : "";
    }
};

const char kOneCardAndFourCardArray[] = R"({"cards": [
    {"model": "hdmi-dvi", "serial": "K001F0101", "firmwareVersion": "0x00030201", "fpgaVersion": "0x00060504"},
    {"model": "lvds", "serial": "L001M0301", "array": "A", "firmwareVersion": "0x000A0B0C", "fpgaVersion": "0x00010000"},
    {"model": "lvds", "serial": "L001S0302", "array": "A", "firmwareVersion": "0x00000001", "fpgaVersion": "0x00000002"},
    {"model": "lvds", "serial": "L001S0303", "array": "A", "firmwareVersion": "0x00000003", "fpgaVersion": "0x00000004"},
    {"model": "lvds", "serial": "L001S0304", "array": "A", "firmwareVersion": "0x00000005", "fpgaVersion": "0x00FF0006"}]})";

}  // namespace

TEST(AboutVersions, ConsoleAndApiVersionsAreTheProjectVersion)
{
    EXPECT_EQ(GetFileVersionText(), kConsoleVersion);
    int major = 0, minor = 0, build = 0;
    ASSERT_EQ(GetDLLVersion(&major, &minor, &build), 0);
    EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build), kConsoleVersion);
    EXPECT_EQ(trv::console::VersionText(0x00030201), "1.2.3");
    EXPECT_EQ(trv::console::VersionText(-1), "255.255.255");
}

TEST_F(AboutText, InstalledReleaseLeadsTheList)
{
    struct Case {
        int instVer;
        Lines head;
    };
    const Case cases[] = {
        {2003005, {"", "TRV Release version 2.3 (R5)", "--", "TRV Console Version " + kConsoleVersion}},
        {2003000, {"", "TRV Release version 2.3", "--", "TRV Console Version " + kConsoleVersion}},
        {12345678, {"", "TRV Release version 12.345 (R678)", "--", "TRV Console Version " + kConsoleVersion}},
        {-1, {"", "TRV Console Version " + kConsoleVersion, kApiLine, "--"}},
    };
    for (const Case& c : cases) {
        const Lines lines = Build(R"({"cards": []})", c.instVer);
        ASSERT_GE(lines.size(), c.head.size());
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(c.head.size())), c.head) << c.instVer;
        TRVAPI_Uninitialize();
    }
}

TEST_F(AboutText, NoCards)
{
    EXPECT_EQ(Build(R"({"cards": []})", -1), (Lines{"", "TRV Console Version " + kConsoleVersion, kApiLine, "--",
                                                    "Configuration", "--", "No cards found"}));
}

TEST_F(AboutText, OneCardAndAnArrayOfFour)
{
    // The library lists the array first.
    const Lines lines = Build(kOneCardAndFourCardArray, -1);
    const Lines expected = {
        "",
        "TRV Console Version " + kConsoleVersion,
        kApiLine,
        "--",
        "Configuration",
        " ",
        "- [Array] " + DeviceName(0) + " -",
        " ",
        "Master Serial: L001M0301",
        "Master Firmware Version: 12.11.10",
        "Master FPGA Version: 0.0.1",
        " ",
        "Slave (1) Serial: L001S0302",
        "Slave (1) Firmware Version: 1.0.0",
        "Slave (1) FPGA Version: 2.0.0",
        " ",
        "Slave (2) Serial: L001S0303",
        "Slave (2) Firmware Version: 3.0.0",
        "Slave (2) FPGA Version: 4.0.0",
        " ",
        "Slave (3) Serial: L001S0304",
        "Slave (3) Firmware Version: 5.0.0",
        "Slave (3) FPGA Version: 6.0.255",
        " ",
        "- " + DeviceName(1) + " -",
        " ",
        "Serial: K001F0101",
        "Firmware Version: 1.2.3",
        "FPGA Version: 4.5.6",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(DeviceName(0).empty());
    EXPECT_NE(DeviceName(0), DeviceName(1));
}
