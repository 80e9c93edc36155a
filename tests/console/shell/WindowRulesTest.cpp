// The control window's own rules: the collapse when it loses focus, the tab
// veto, the screen-saver timer, refused closes and the tool windows.
#include <algorithm>
#include <array>

#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "console/forms/ScreenSaver.h"
#include "console/mainform/OwnerDrawPanel.h"
#include "console/preferences/TPreferences.h"
#include "console/edid/TEDID_Edit.h"
#include "console/compareresults/CompareErrorsForm.h"
#include "console/eventlog/TEventLog.h"
#include "console/eventlog/TextGrid.h"
#include "console/linkstatus/MetaDataUnit.h"
#include "console/video/TVideo.h"
#include "console/mainform/CompareTab.h"
#include "console/mainform/RecordTab.h"
#include "tests/console/shell/ShellFixture.h"

namespace {

using namespace shelltest;

// A screen saver handed in through options.screenSaver: it reports a fixed time-out and counts
// pokes in an int owned by the test.
class FakeSaver final : public ScreenSaver {
public:
    FakeSaver(std::optional<int> timeout, int* pokes) : timeout_(timeout), pokes_(pokes) {}
    std::optional<int> TimeoutSeconds() override { return timeout_; }
    void Poke() override { ++*pokes_; }

private:
    // An empty optional would report no time-out at all.
    std::optional<int> timeout_;
    int* pokes_;
};

class WindowRulesTest : public ShellFixture {
protected:
    // The client height is the window height minus the menu bar's hinted height, the value
    // compared against kClientHeight and the status bar's hint.
    int ClientHeight() { return Main().height() - Main().menuBar()->sizeHint().height(); }
    void Activate(QWidget* w)
    {
        QApplication::setActiveWindow(w);
        // Delivers the activation events, so the focus rules have run by the time the helper
        // returns.
        QCoreApplication::processEvents();
    }
};

TEST_F(WindowRulesTest, LosingFocusWithADeviceOpenLeavesOnlyTheStatusBar)
{
    UseBench("");
    StartToList();
    QWidget* other = app_->Forms().video;
    Activate(&Main());
    Activate(other);
    // With no device open, moving focus to the video window leaves the height unchanged.
    EXPECT_EQ(ClientHeight(), TConsoleMainForm::kClientHeight) << "no device open: never collapses";

    Activate(&Main());
    Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
    Activate(other);
    // With a device open, losing focus shrinks the client area to the status bar's hinted height
    // and hides the central widget.
    EXPECT_EQ(ClientHeight(), Main().statusBar()->sizeHint().height());
    EXPECT_FALSE(Main().centralWidget()->isVisible());
    consoletest::SaveScreenshot(Main(), "main_collapsed");
    Activate(&Main());
    // Regaining focus restores the full client height and shows the central widget again.
    EXPECT_EQ(ClientHeight(), TConsoleMainForm::kClientHeight);
    EXPECT_TRUE(Main().centralWidget()->isVisible());

    // Without the preference the window keeps its height.
    app_->Forms().preferences->findChild<QCheckBox*>("CB_MinimizeOption")->setChecked(false);
    Activate(other);
    // With the option unchecked, losing focus no longer collapses the window.
    EXPECT_EQ(ClientHeight(), TConsoleMainForm::kClientHeight);
}

TEST_F(WindowRulesTest, TheTabsStayPutWhileRecording)
{
    UseBench("");
    StartToList();
    // An LVDS array device, whose tab 2 holds the LVDS configuration panel checked below.
    Open(DeviceOfType(CARD_TYPE_LVDS_ARRAY2), 0);
    QTabBar* tabs = MainControl<TTabControl>("TC_Tabs")->Tabs();
    // The recording state is set directly, as video requested and confirmed; no recording is
    // started.
    Main().Record().Recording() = {.videoRequested = true, .videoConfirmed = true};
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    // The veto keeps tab 0 and its main panel.
    EXPECT_EQ(MainControl<TTabControl>("TC_Tabs")->TabIndex(), 0);
    EXPECT_TRUE(MainControl<QWidget>("PNL_Main")->isVisible());
    // An empty state means not recording, so the same click now changes the tab.
    Main().Record().Recording() = {};
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(MainControl<TTabControl>("TC_Tabs")->TabIndex(), 2);
    EXPECT_TRUE(MainControl<QWidget>("PNL_LVDS_Config")->isVisible());
    EXPECT_FALSE(MainControl<QWidget>("PNL_Main")->isVisible());
}

TEST_F(WindowRulesTest, TheScreenSaverIsPokedAtHalfItsTimeOut)
{
    UseBench("");
    int pokes = 0;
    ConsoleAppOptions options;
    options.screenSaver = [&pokes] { return std::make_unique<FakeSaver>(600, &pokes); };
    StartToList(std::move(options));
    // The timer's interval and running state are checked, then its handler is called directly
    // rather than waiting for it to fire.
    EXPECT_EQ(MainControl<QTimer>("ScrDisableTimer")->interval(), 65000);
    EXPECT_TRUE(MainControl<QTimer>("ScrDisableTimer")->isActive());
    Main().ScrDisableTimerTimer();
    EXPECT_EQ(pokes, 1);
}

TEST_F(WindowRulesTest, ClosingIsRefusedWhileSharedResourcesAreInUse)
{
    UseBench("");
    StartToList();
    Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
    // The flag is set on the engine directly; each close path below must then refuse.
    Core().sharedResourcesInUse = true;
    // close() returns false when the window turns down its close event.
    EXPECT_FALSE(Main().close());
    EXPECT_FALSE(app_->Forms().video->close());
    Click(MainControl<QPushButton>("BTN_Close"));
    // The boxes come in call order: control window, video window, then the Close button of the
    // device.
    EXPECT_EQ(ui_.takeMessages(), (std::vector<std::string>{"Can't close - Shared resources still in use",
                                                            "Can't close - Shared resources still in use",
                                                            "Can't close device - Shared resources still in use"}));
    EXPECT_FALSE(app_->Ended());
    EXPECT_NE(Core().SelectedDevice(), nullptr);
    Core().sharedResourcesInUse = false;
    // With the flag cleared, closing the control window ends the application and closes the open
    // device.
    EXPECT_TRUE(Main().close());
    EXPECT_TRUE(app_->Ended());
    EXPECT_EQ(Core().SelectedDevice(), nullptr);
}

TEST_F(WindowRulesTest, ToolWindowsShowTheOpenDeviceAndHideWithIt)
{
    UseBench("");
    StartToList();
    Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
    MainControl<QAction>("EDIDEditor1")->trigger();
    MainControl<QAction>("MetaData1")->trigger();
    MainControl<QAction>("EventLog1")->trigger();
    ConsoleForms& f = app_->Forms();
    EXPECT_TRUE(f.edid->isVisible());
    EXPECT_TRUE(f.metaData->isVisible());
    EXPECT_TRUE(f.eventLog->isVisible());
    // The EDID window reads the open input's EEPROM through the grab worker's handle.
    QPushButton* readEdid = f.edid->findChild<QPushButton*>("BTN_ReadEDID");
    ASSERT_NE(readEdid, nullptr);
    // The click loads the EDID into the editor's codec, which the next lines read back.
    readEdid->click();
    int blocks = 0;
    EC_GetBlockCount(f.edid->Codec(), &blocks);
    EXPECT_GE(blocks, 1);
    std::array<unsigned char, 128> base{};
    // EC_GetBlock returns the number of bytes copied, 128 for the base block.
    ASSERT_EQ(EC_GetBlock(f.edid->Codec(), 0, base.data(), 128), 128);
    EXPECT_EQ((std::array<unsigned char, 8>{base[0], base[1], base[2], base[3], base[4], base[5], base[6], base[7]}),
              (std::array<unsigned char, 8>{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    // The tool windows read the engine: the link status of the open input
    // (video and audio source), the devices in the about box, the counters.
    Click(f.metaData->BTN_UpdateStatus);
    std::vector<std::string> rows;
    for (int i = 0; i < f.metaData->LV_Status->topLevelItemCount(); ++i)
        rows.push_back(f.metaData->LV_Status->topLevelItem(i)->text(0).toStdString());
    for (const char* row : {"AVI IF", "Audio IF", "ACS", "Video status", "Sync details", "Audio status"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    std::string info;
    // The handler runs when the About box shows modally: it copies the info text and accepts, so
    // the modal call returns.
    ui_.scriptModal("AboutBox", [&info](QDialog& box) {
        info = box.findChild<QTextEdit*>("M_Info")->toPlainText().toStdString();
        box.accept();
    });
    MainControl<QAction>("About1")->trigger();
    for (int d = 0; d < Core().GetDeviceCount(); ++d)
        EXPECT_NE(info.find(Core().GetDevice(d)->serialNumber), std::string::npos) << d;
    f.compareErrors->SetCompareToPrevious(false);
    Main().Compare().OnCompareResults();
    // Without comparison to the previous frame, the CRC total shows "--".
    EXPECT_EQ(f.compareErrors->LB_CRC_Total->text(), "--");
    f.compareErrors->SetCompareToPrevious(true);
    Main().Compare().OnCompareResults();
    EXPECT_NE(f.compareErrors->LB_CRC_Total->text(), "--");
    // Preferences is answered with a click on its Apply button.
    ui_.scriptModalClick("Preferences", "BTN_Apply");
    MainControl<QAction>("Preferences1")->trigger();
    // The prompts record each modal form's name in the order the forms were shown.
    EXPECT_EQ(ui_.modalForms(), (std::vector<std::string>{"AboutBox", "Preferences"}));
    CloseDevice();
    // Closing the device hides all three tool windows.
    EXPECT_FALSE(f.edid->isVisible());
    EXPECT_FALSE(f.metaData->isVisible());
    EXPECT_FALSE(f.eventLog->isVisible());
}

}  // namespace

namespace {

TEST_F(WindowRulesTest, TheBufferGaugeFollowsAPaintOfTheStatusPanelWithoutPaintingInsideIt)
{
    UseBench("");
    StartToList();
    Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
    auto* gauge = Main().findChild<QProgressBar*>("CB_BufferState");
    auto* percent = Main().findChild<QLabel*>("LB_BufferState");
    ASSERT_TRUE(gauge && percent);
    ASSERT_TRUE(gauge->isVisible());
    // The window must be exposed for the repaint below to paint.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    // A value beyond the card's capacity: the refresh resets the bar, and a
    // progress bar repaints at once. Inside the panel's paint that painted
    // over an active painter; the test main fails on Qt's report of it.
    const int capacity = std::max(Core().Grab()->GetBufferCapacity(), 1);
    gauge->setRange(0, capacity + 1000);
    // A value 1000 above the capacity, with the percent label cleared so its refill shows that the
    // refresh ran.
    gauge->setValue(capacity + 1000);
    percent->clear();
    QCoreApplication::processEvents();
    // repaint paints panel 0 at once, and that paint triggers the gauge's refresh.
    MainControl<QWidget>("STB_MainStatus_Panel0")->repaint();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return !percent->text().isEmpty(); }));
    // The refresh sets the range back to the capacity and brings the value within it.
    EXPECT_EQ(gauge->maximum(), std::max(Core().Grab()->GetBufferCapacity(), 1));
    EXPECT_LE(gauge->value(), gauge->maximum());
    EXPECT_TRUE(percent->text().endsWith("%")) << percent->text().toStdString();
}

}  // namespace

namespace {

TEST_F(WindowRulesTest, EventCaptureRunsInTheWholeConsoleWithTheRowsPainted)
{
    UseBench("");
    StartToList();
    Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
    MainControl<QAction>("EventLog1")->trigger();
    TEventLog& log = *app_->Forms().eventLog;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    auto* start = log.findChild<QPushButton*>("BTN_StartCapture");
    auto* stop = log.findChild<QPushButton*>("BTN_StopCapture");
    ASSERT_TRUE(start && stop);
    // The start button is enabled only some time after the log window opens, so it is polled.
    ASSERT_TRUE(consoletest::WaitUntil([&] { return start->isEnabled(); }));
    // Every paint from here on runs under the test main's check of Qt's reports.
    Click(start);
    // Capturing swaps the buttons: Stop shows while it runs.
    ASSERT_TRUE(consoletest::WaitUntil([&] { return stop->isVisible(); }));
    // At least one event must be listed before the rows are painted.
    ASSERT_TRUE(consoletest::WaitUntil([&] { return log.Grid()->LineCount() > 0; })) << "no event listed";
    // repaint paints the listed rows at once, under the test main's check.
    log.repaint();
    consoletest::SaveScreenshot(log, "eventlog_capturing");
    Click(stop);
    // Stopping brings the Start button back.
    EXPECT_TRUE(consoletest::WaitUntil([&] { return start->isVisible(); }));
}

}  // namespace
