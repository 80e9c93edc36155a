#pragma once
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include "console/settings/Autoconfig.h"
#include "platform/settings/IniFile.h"

namespace settingstest {

// The console's store of the test's private configuration folder, emptied
// before each test.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(IniPath());
        ASSERT_EQ(trv::console::Autoconfig::InstanceCount(), 0);
    }
    void TearDown() override { EXPECT_EQ(trv::console::Autoconfig::InstanceCount(), 0); }

    static QString IniPath()
    {
        const char* home = std::getenv("XDG_CONFIG_HOME");
        return QString::fromLocal8Bit(home ? home : "") + "/Marovek/TRV_Console.ini";
    }
    // The file as an outside reader sees it.
    static trv::IniFile ReadIni() { return trv::IniFile::load(IniPath().toStdString()); }
    static void WriteIni(const std::string& text)
    {
        QDir().mkpath(QFileInfo(IniPath()).path());
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.c_str(), static_cast<qint64>(text.size()));
    }
    static std::unique_ptr<trv::console::Autoconfig> Store(QWidget* form, bool autoLoadSave = true)
    {
        return std::make_unique<trv::console::Autoconfig>(form, autoLoadSave, 1, 1000, trv::console::kConsoleStoreName,
                                                          trv::console::INITYPE_REGISTRY);
    }
};

}  // namespace settingstest
