// The event-log window on model cards, the whole console running: the time
// base of the default bench, a flood of events, and the hot-plug pulse of the
// EDID window as the source answers it.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

#include "ShellFixture.h"
#include "console/edid/TEDID_Edit.h"
#include "console/eventlog/TEventLog.h"
#include "console/eventlog/TextGrid.h"

namespace {

using namespace shelltest;

class EventLogLive : public ShellFixture {
protected:
    TEventLog& Log() { return *app_->Forms().eventLog; }
    QPushButton* LogButton(const char* name) { return Log().findChild<QPushButton*>(name); }
    TextGrid& Grid() { return *Log().Grid(); }
    // The cells of a row: line, timestamp, type, data.
    QStringList Row(int row) { return Grid().LineText(row).split(QStringLiteral("\r\n")); }
    bool Capturing() { return LogButton("BTN_StopCapture")->isVisible(); }

    // Opens the HDMI input of the bench's HDMI/DVI card and starts the event capture.
    void OpenAndCapture(const std::string& bench)
    {
        UseBench(bench);
        StartToList();
        Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
        MainControl<QAction>("EventLog1")->trigger();
        ASSERT_TRUE(Log().isVisible());
        ASSERT_TRUE(consoletest::WaitUntil([&] { return LogButton("BTN_StartCapture")->isEnabled(); }));
        Click(LogButton("BTN_StartCapture"));
        ASSERT_TRUE(consoletest::WaitUntil([&] { return Capturing(); }));
    }
    void StopCapture()
    {
        Click(LogButton("BTN_StopCapture"));
        ASSERT_TRUE(consoletest::WaitUntil([&] { return LogButton("BTN_StartCapture")->isVisible(); }));
    }
    // The rows of one type, as (timestamp, data) cells.
    std::vector<std::pair<QString, QString>> RowsOf(const QString& type)
    {
        std::vector<std::pair<QString, QString>> rows;
        for (int i = 0; i < Grid().LineCount(); ++i) {
            const QStringList cells = Row(i);
            if (cells.size() == 4 && cells[2] == type)
                rows.emplace_back(cells[1], cells[3]);
        }
        return rows;
    }
};

// The default bench's source sends its AVI InfoFrame once a second; the card
// stamps it on whole ticks of 0.256 ms, 3906 apart: 999.9 ms from the row above.
TEST_F(EventLogLive, TheDefaultBenchsAviInfoFramesComeOnceASecond)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndCapture(""));
    ASSERT_TRUE(consoletest::WaitUntil([&] { return RowsOf("AVI IF").size() >= 4; }));
    StopCapture();
    Log().findChild<QAction*>("POP_TimeFromPrevious")->trigger();
    const auto rows = RowsOf("AVI IF");
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0].first, "0.0");
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].first, "999.9") << i;
    for (int i = 1; i < Core().GetEventCount(); ++i)
        EXPECT_EQ(Core().GetEvent(i).timestamp - Core().GetEvent(i - 1).timestamp, 3906u) << i;
    Log().findChild<QAction*>("POP_TimeFromStart")->trigger();
}

// AVI and SPD InfoFrames every millisecond each, and every half second a
// burst of nine long events, more than the card's FIFO holds. The list fills
// while the capture runs, its time stamps never go back, and the status bar
// says that events were lost.
TEST_F(EventLogLive, AFloodFillsTheListWhileCapturingAndLostEventsAreShown)
{
    const std::string burst = enginetest::OverflowingBurst(132, 500, 500);
    ASSERT_NO_FATAL_FAILURE(OpenAndCapture(
        R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "640x480p60",
             "events": [ { "code": 130, "at": 0, "every": 1, "data": [2, 2, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14] },
                         { "code": 131, "at": 0, "every": 1, "data": [3, 1, 25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10] } )" +
        burst + " ] } } } ] }"));
    ASSERT_TRUE(consoletest::WaitUntil([&] {
        return Grid().LineCount() >= 2000 && Log().PanelText(2).startsWith("Events lost: the card's event FIFO");
    })) << Grid().LineCount()
        << " rows, panel 2 \"" << Log().PanelText(2).toStdString() << "\"";
    EXPECT_TRUE(Capturing()) << "the rows came while capturing";
    consoletest::SaveScreenshot(Log(), "eventlog_flood");
    StopCapture();
    EXPECT_TRUE(Log().PanelText(2).startsWith("Events lost")) << "the sign stays after the stop";
    EXPECT_EQ(Grid().LineCount(), Core().GetEventCount()) << "every event held is listed at the stop";
    uint64_t last = 0;
    for (int i = 0; i < Core().GetEventCount(); ++i) {
        const uint64_t t = Core().GetEvent(i).timestamp;
        ASSERT_GE(t, last) << "event " << i;
        last = t;
    }
}

// A hot-plug pulse of the EDID window, by hand and after a write, takes the
// source's link down: the preview shows no signal, and the event log lists the
// cable and the sync going and coming back, and the video status.
TEST_F(EventLogLive, AHotPlugPulseShowsInTheEventLogAndThePreview)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndCapture(""));
    MainControl<QAction>("EDIDEditor1")->trigger();
    TEDID_Edit& edid = *app_->Forms().edid;
    ASSERT_TRUE(edid.isVisible());
    QPushButton* read = edid.findChild<QPushButton*>("BTN_ReadEDID");
    ASSERT_NE(read, nullptr);
    Click(read);

    const struct {
        const char* how;
        int ms;
    } pulses[] = {{"by hand", 150}, {"on write", 3000}};
    size_t cables = 0;
    for (const auto& p : pulses) {
        SCOPED_TRACE(p.how);
        edid.findChild<QLineEdit*>("ED_HPD_Length")->setText(QString::number(p.ms));
        if (std::string(p.how) == "by hand") {
            Click(edid.findChild<QPushButton*>("BTN_GenerateHPD"));
        } else {
            edid.findChild<QCheckBox*>("CB_AutoHPD")->setChecked(true);
            ui_.boxes.Script(trv::RecordingUiPrompts::YesNoAnswer{true});
            Click(edid.findChild<QPushButton*>("BTN_WriteEDID"));
            ui_.takePrompts();
        }
        ASSERT_TRUE(edid.PulseRunning());
        // The line is low for the pulse's length of model time at least,
        // whatever the workers' own waits add.
        time_.advance(std::chrono::milliseconds(p.ms));
        if (p.ms >= 1000) {
            EXPECT_TRUE(consoletest::WaitUntil([&] {
                return app_->Forms().video->findChild<QLabel*>("SH_Message")->text() == "No Signal";
            })) << "the preview shows the lost link";
            consoletest::SaveScreenshot(*app_->Forms().video, "video_hot_plug_no_signal");
        }
        ASSERT_TRUE(consoletest::WaitUntil([&] { return !edid.PulseRunning(); }, std::chrono::seconds(60)));
        cables += 2;
        ASSERT_TRUE(consoletest::WaitUntil([&] {
            return RowsOf("Cable Status").size() >= cables && RowsOf("Video Status").size() >= cables;
        })) << RowsOf("Cable Status").size()
            << " cable rows";
    }
    StopCapture();
    consoletest::SaveScreenshot(Log(), "eventlog_hot_plug");
    std::vector<QString> cable, sync, video;
    for (const auto& [time, data] : RowsOf("Cable Status"))
        cable.push_back(data);
    for (const auto& [time, data] : RowsOf("Sync Status"))
        sync.push_back(data);
    for (const auto& [time, data] : RowsOf("Video Status"))
        video.push_back(data.left(7));
    const std::vector<QString> twice = {"Cable is unplugged", "Cable is plugged", "Cable is unplugged",
                                        "Cable is plugged"};
    EXPECT_EQ(cable, twice);
    EXPECT_EQ(sync, (std::vector<QString>{"DE Not detected", "DE detected", "DE Not detected", "DE detected"}));
    EXPECT_EQ(video, (std::vector<QString>{"Invalid", "1920 x ", "Invalid", "1920 x "}));
}

}  // namespace
