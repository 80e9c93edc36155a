// Program-wide values in "_ProgramConfig_": written at once, read back with
// their defaults, and hand-edited values that do not fit read as the default.
#include "tests/console/settings/SettingsFixture.h"

namespace {

using trv::console::Autoconfig;

class ProgramValuesTest : public settingstest::SettingsFixture {};

TEST_F(ProgramValuesTest, WrittenValuesReachTheFileAtOnce)
{
    Autoconfig::WriteProgramInteger("JPGOption", 80);
    Autoconfig::WriteProgramInteger("ValidInputColor", static_cast<int>(0xFF000005u));
    Autoconfig::WriteProgramString("LastDevice", "HDMI/DVI Capture [K001F0101]");
    trv::IniFile ini = ReadIni();
    EXPECT_EQ(ini.value("_ProgramConfig_", "JPGOption"), "80");
    EXPECT_EQ(ini.integer("_ProgramConfig_", "ValidInputColor", 0), static_cast<int>(0xFF000005u));
    EXPECT_EQ(Autoconfig::ReadProgramString("LastDevice", ""), "HDMI/DVI Capture [K001F0101]");
    EXPECT_EQ(Autoconfig::ReadProgramInteger("ValidInputColor", 0), static_cast<int>(0xFF000005u));
}

TEST_F(ProgramValuesTest, MissingAndUnreadableValuesGiveTheDefault)
{
    WriteIni(
        "[_ProgramConfig_]\n"
        "enable_crop=yes\n"
        "FrameQMem=99999999999\n"
        "InvalidInputColor=4278190095\n"
        "LastInput=HDMI, second\n");
    struct Case {
        const char* key;
        int defaultValue;
        int expected;
    };
    const Case cases[] = {
        {"enable_crop", 0, 0},
        {"FrameQMem", 500, 500},
        {"Missing", 15, 15},
        // A colour written as an unsigned word reads as the same 32 bits.
        {"InvalidInputColor", 0, static_cast<int>(0xFF00000Fu)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Autoconfig::ReadProgramInteger(c.key, c.defaultValue), c.expected) << c.key;
    EXPECT_EQ(Autoconfig::ReadProgramString("LastInput", ""), "HDMI, second");
    EXPECT_EQ(Autoconfig::ReadProgramString("LastDevice", "none"), "none");
}

}  // namespace
