// The console program's own pieces: what a handler throws is shown, SIGINT
// and SIGTERM end the loop the normal way, the screen saver's poke interval,
// the tab control's veto and the folders found beside the program.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "console/app/ConsoleApplication.h"
#include "console/app/ExitSignals.h"
#include "console/app/InstalledFolders.h"
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/ScreenSaver.h"
#include "console/forms/TTabControl.h"
#include "tests/console/support/ConsoleTestSupport.h"
#include "tests/console/support/QtMessageCheck.h"
#include "tests/console/support/ScriptedPrompts.h"

namespace {

using namespace trv::console;

class AppPieces : public ::testing::Test {
protected:
    void TearDown() override { prompts_.expectSettled(); }
    consoletest::ScriptedPrompts prompts_;
    ScopedPrompts scoped_{&prompts_};
};

// Throws from its event handler, as a form's handler might.
class Thrower final : public QObject {
public:
    bool standard = true;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (standard)
            throw std::runtime_error("Failed to pause thread ('Grab') - Thread stuck.");
        throw 42;
    }
};

TEST_F(AppPieces, WhatAnEventHandlerThrowsIsShownAndTheLoopGoesOn)
{
    Thrower thrower;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &e);
    thrower.standard = false;
    QCoreApplication::sendEvent(&thrower, &e);
    EXPECT_EQ(prompts_.takeMessages(),
              (std::vector<std::string>{"Failed to pause thread ('Grab') - Thread stuck.", ""}));
}

TEST_F(AppPieces, WhatAClickHandlerThrowsIsShown)
{
    QWidget form;
    auto* events = new EventTable(&form);
    auto* box = MakeControl<QCheckBox>(&form, "CB_Throws");
    events->Add(box, FormEvent::Click, [](QObject*) { throw std::runtime_error("StateID out of range"); });
    form.show();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(prompts_.takeMessages(), (std::vector<std::string>{"StateID out of range"}));
}

TEST_F(AppPieces, ExitSignalsEndTheLoopTheNormalWay)
{
    for (int sig : {SIGINT, SIGTERM}) {
        int calls = 0;
        {
            ExitSignals exitSignals([&] { ++calls; });
            raise(sig);
            EXPECT_TRUE(consoletest::WaitUntil([&] { return calls == 1; })) << sig;
        }
        struct sigaction now {};
        sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "the previous handler comes back";
    }
}

TEST_F(AppPieces, ScreenSaverPokeInterval)
{
    struct Case {
        std::optional<int> timeout;
        int interval;
    };
    const Case cases[] = {{600, 65000},          {60, 30000}, {100, 50000},       {0, 30000},
                          {std::nullopt, 30000}, {-1, 30000}, {2000000000, 65000}};
    for (const Case& c : cases)
        EXPECT_EQ(ScreenSaverTimerInterval(c.timeout), c.interval) << c.timeout.value_or(-99);
    // Offscreen there is no X11 saver: nothing to read.
    EXPECT_FALSE(MakeDesktopScreenSaver()->TimeoutSeconds().has_value());
}

TEST_F(AppPieces, RefusedTabChangeSwitchesNothing)
{
    TTabControl tabs;
    tabs.SetTabTexts({"Record", "Frame Compare", "LVDS"});
    bool allow = false;
    int asked = 0;
    tabs.Tabs()->changing = [&] {
        ++asked;
        return allow;
    };
    int changes = 0;
    QObject::connect(tabs.Tabs(), &QTabBar::currentChanged, [&] { ++changes; });
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QTest::mouseClick(tabs.Tabs(), Qt::LeftButton, {}, tabs.Tabs()->tabRect(2).center());
    QTest::keyClick(tabs.Tabs(), Qt::Key_Right);
    EXPECT_EQ(tabs.TabIndex(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(asked, 2);
    allow = true;
    QTest::mouseClick(tabs.Tabs(), Qt::LeftButton, {}, tabs.Tabs()->tabRect(2).center());
    EXPECT_EQ(tabs.TabIndex(), 2);
    allow = false;
    tabs.SetTabIndex(1);
    EXPECT_EQ(tabs.TabIndex(), 1) << "code is never refused";
    EXPECT_EQ(tabs.SelectedText(), "Frame Compare");
}

TEST_F(AppPieces, FoldersBesideTheProgram)
{
    namespace fs = std::filesystem;
    fs::path prefix = fs::temp_directory_path() / ("trv_prefix_" + std::to_string(getpid()));
    fs::remove_all(prefix);
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "libexec/Marovek/Shared");
    fs::create_directories(prefix / "share/Marovek/Firmware");
    fs::create_directories(prefix / "lib/gstreamer-1.0");
    std::ofstream(prefix / "lib/gstreamer-1.0/libgstmrvramsrc.so") << "";
    for (const char* v : {"TRV_SHARED_DIR", "TRV_FIRMWARE_DIR", "GST_PLUGIN_PATH"})
        unsetenv(v);
    setenv("TRV_FIRMWARE_DIR", "/chosen/firmware", 1);
    setenv("GST_PLUGIN_PATH", "/other/plugins", 1);

    UseFoldersBesideProgram((prefix / "bin").string());
    EXPECT_EQ(std::getenv("TRV_SHARED_DIR"), (prefix / "libexec/Marovek/Shared").string());
    EXPECT_STREQ(std::getenv("TRV_FIRMWARE_DIR"), "/chosen/firmware") << "the caller's choice stays";
    EXPECT_EQ(std::getenv("GST_PLUGIN_PATH"), (prefix / "lib/gstreamer-1.0").string() + ":/other/plugins");

    fs::remove(prefix / "lib/gstreamer-1.0/libgstmrvramsrc.so");
    setenv("GST_PLUGIN_PATH", "/other/plugins", 1);
    UseFoldersBesideProgram((prefix / "bin").string());
    EXPECT_STREQ(std::getenv("GST_PLUGIN_PATH"), "/other/plugins");
    fs::remove_all(prefix);
    for (const char* v : {"TRV_SHARED_DIR", "TRV_FIRMWARE_DIR", "GST_PLUGIN_PATH"})
        unsetenv(v);
}

}  // namespace

int main(int argc, char** argv)
{
    consoletest::InstallQtMessageCheck();
    ConsoleApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    return consoletest::QtMessageFaults() > 0 ? 1 : result;
}
