#include "platform/settings/DebugSettings.h"
#include "platform/settings/IniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using trv::IniFile;

TEST(IniFile, ReadsIntegersOfASectionAsTheProfileFunctionsDid)
{
    IniFile ini = IniFile::parse(
        "orphan=1\n"
        "; comment\n"
        "[debug]\r\n"
        "  ResetDisabled = 1 \r\n"
        "resetdisabled=7\n"
        "# another comment\n"
        "VersionCheckDisabled=-3\n"
        "Blank=\n"
        "Word=yes\n"
        "Trailing=12abc\n"
        "Huge=99999999999\n"
        "noequals\n"
        "[Other]\n"
        "Value=5\n"
        "[broken\n"
        "Lost=9\n");
    struct Row {
        const char* section;
        const char* key;
        int expected;
    } rows[] = {
        {"Debug", "ResetDisabled", 1},  // case-insensitive, first one wins
        {"DEBUG", "versioncheckdisabled", -3},
        {"Debug", "Blank", 42},
        {"Debug", "Word", 42},
        {"Debug", "Trailing", 42},
        {"Debug", "Huge", 42},
        {"Debug", "Value", 42},
        {"Other", "Value", 5},
        {"", "orphan", 42},
        {"broken", "Lost", 42},
        {"Other", "Lost", 42},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ini.integer(row.section, row.key, 42), row.expected) << row.section << "/" << row.key;
}

TEST(DebugSettings, ReadsTheLibraryFileAndNeverCreatesIt)
{
    // The test runner gives this program its own XDG_CONFIG_HOME.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(xdg, nullptr);
    const fs::path dir = fs::path(xdg) / "Marovek" / "TRVAPI32";
    fs::remove_all(fs::path(xdg) / "Marovek");
    EXPECT_EQ(trv::DeviceSettingsPath(), (dir / "TRV04.ini").string());

    EXPECT_EQ(trv::ReadDebugSetting("VersionCheckDisabled"), 0);
    EXPECT_FALSE(fs::exists(dir));

    fs::create_directories(dir);
    std::ofstream(dir / "TRV04.ini") << "[Debug]\nVersionCheckDisabled=1\n";
    EXPECT_EQ(trv::ReadDebugSetting("VersionCheckDisabled"), 1);
    EXPECT_EQ(trv::ReadDebugSetting("ResetDisabled"), 0);
    fs::remove_all(fs::path(xdg) / "Marovek");
}
