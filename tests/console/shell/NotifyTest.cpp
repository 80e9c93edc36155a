// The engine's posted notifications and the console states in the status bar.
#include "engine/core/CoreNotify.h"
#include "console/mainform/RecordTab.h"
#include "tests/console/shell/ShellFixture.h"

namespace {

using namespace shelltest;
using trv::PromptIcon;

class NotifyTest : public ShellFixture {};

TEST_F(NotifyTest, EachCodeShowsItsBox)
{
    UseBench("");
    StartToList();
    MainControl<QAction>("QuorvelExport")->setEnabled(false);
    struct Case {
        uint32_t code;
        intptr_t detail;
        PromptIcon icon;
        const char* text;
    };
    const Case cases[] = {
        {trv::CORE_NOTIFY_OPEN_FAILED, 0, PromptIcon::Error,
         "Failed to open requested device\r\nPlease, Make sure the device is not already open in another "
         "application"},
        {trv::CORE_NOTIFY_GRAB_INFO, 0, PromptIcon::Information, ""},
        {trv::CORE_NOTIFY_AUDIO_FAILED, 0, PromptIcon::Information, "Capture stopped because audio capture has failed"},
        {trv::CORE_NOTIFY_EXPORT_FAILED, 0, PromptIcon::Error, "Failed to export video frames\r\nSystem error."},
        {trv::CORE_NOTIFY_EXPORT_FAILED, 1, PromptIcon::Error, "Failed to export video frames\r\nSystem error."},
        {trv::CORE_NOTIFY_EXPORT_FAILED, 2, PromptIcon::Error,
         "Failed to export video frames\r\nVideo colordepth is invalid - Export supported for 24 bpp or less only."},
        {trv::CORE_NOTIFY_EXPORT_FAILED, 3, PromptIcon::Error,
         "Failed to export video frames\r\nInvalid video format or video format changed during data gathering."},
        {trv::CORE_NOTIFY_EXPORT_FAILED, 4, PromptIcon::Error,
         "Failed to export video frames\r\nCouldn't start Quorvel analyzer application."},
        {trv::CORE_NOTIFY_PREVIEW_FAILED, -9, PromptIcon::Error,
         "Failed to set-up DirectShow video graph - Video preview will not be available\r\nPlease, try "
         "re-installing the software to fix this issue.\r\nIf the problem persists, contact Marovek"},
    };
    for (const Case& c : cases) {
        Core().PostAppMessage(trv::WM_CORE_NOTIFY, c.code, c.detail);
        const size_t before = ui_.boxes.Prompts().size();
        ASSERT_TRUE(consoletest::WaitUntil([&] { return ui_.boxes.Prompts().size() > before; }));
        auto shown = ui_.takePrompts();
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].icon, c.icon) << c.text;
        if (c.code == trv::CORE_NOTIFY_EXPORT_FAILED) {
            EXPECT_TRUE(MainControl<QAction>("QuorvelExport")->isEnabled()) << "the export can be tried again";
            MainControl<QAction>("QuorvelExport")->setEnabled(false);
        }
    }
    // The preview failure is told once per run; unknown codes show nothing.
    bool handled = false;
    for (uint32_t code : {uint32_t{trv::CORE_NOTIFY_PREVIEW_FAILED}, uint32_t{0x1005}, uint32_t{0}}) {
        handled = false;
        TConsoleMainForm::OnCoreNotify(&Main(), trv::AppMessage{trv::WM_CORE_NOTIFY, code, 0}, handled);
        EXPECT_TRUE(handled) << code;
    }
    EXPECT_TRUE(ui_.takePrompts().empty());
}

TEST_F(NotifyTest, TheStatusBarShowsTheLowestState)
{
    UseBench("");
    StartToList();
    trv::ConsoleStatus& s = Status();
    for (int id = 0; id < trv::ConsoleStatus::kStateCount; ++id)
        s.Clear(id);
    EXPECT_EQ(StatusLong(), "");
    EXPECT_EQ(StatusShort(), "");
    struct Case {
        std::vector<int> set;
        const char* longText;
        const char* shortWord;
    };
    const Case cases[] = {
        {{trv::CONSOLE_STATE_WAITING, trv::CONSOLE_STATE_READY}, " ", "Waiting"},
        {{trv::CONSOLE_STATE_READY}, " ", "Ready"},
        {{trv::CONSOLE_STATE_READY, trv::CONSOLE_STATE_NO_SIGNAL}, "No Signal", "Waiting"},
        {{trv::CONSOLE_STATE_READY, trv::CONSOLE_STATE_COMPARING}, "Comparing", "Busy"},
        {{trv::CONSOLE_STATE_OPENING, trv::CONSOLE_STATE_NO_SIGNAL}, "Opening Device", "Busy"},
        {{trv::CONSOLE_STATE_FW_UPDATE, trv::CONSOLE_STATE_READY}, "Firmware update", "Updating"},
        {{trv::CONSOLE_STATE_RESCANNING}, "Re-scanning devices", "Busy"},
        {{trv::CONSOLE_STATE_INIT_VIDEO}, "Initialize Video", "Init"},
    };
    for (const Case& c : cases) {
        for (int id = 0; id < trv::ConsoleStatus::kStateCount; ++id)
            s.Clear(id);
        for (int id : c.set)
            s.Set(id);
        EXPECT_EQ(StatusLong(), c.longText);
        EXPECT_EQ(StatusShort(), c.shortWord);
    }
    // Recording belongs to the record controls: while the window does not
    // count itself as recording, the state does not stay.
    for (int id = 0; id < trv::ConsoleStatus::kStateCount; ++id)
        s.Clear(id);
    s.Set(trv::CONSOLE_STATE_RECORDING);
    EXPECT_FALSE(s.Get(trv::CONSOLE_STATE_RECORDING));
    Main().Record().Recording() = {.videoRequested = true, .videoConfirmed = true};
    Main().Record().UpdateRecordControls();
    EXPECT_EQ(StatusLong(), "Recording");
    Main().Record().Recording() = {};
    Main().Record().UpdateRecordControls();
}

}  // namespace
