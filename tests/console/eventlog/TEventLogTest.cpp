/*
 * Drives the event log window end to end against an in-memory event engine and scripted file and
 * yes/no prompts, checking buttons, status panels, listed rows, columns, saved settings, and
 * saving, loading and exporting of logs. The fixture gives the engine a device, deletes any saved
 * window settings, opens the window attached to the engine and makes an empty per-process folder
 * for files. Tests move the engine by hand: OpenSource enables starting, a button click requests a
 * start or stop, and Step completes that request. UpdateTimerEV stands in for the refresh timer
 * that lists newly appended events, and prompt answers are scripted in the order the window will
 * ask for them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QSettings>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <atomic>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "MemoryEventEngine.h"
#include "WidgetProbe.h"
#include "console/eventlog/EvlFile.h"
#include "console/eventlog/PacketDecoders.h"
#include "console/eventlog/TEventLog.h"
#include "console/eventlog/TextGrid.h"
#include "engine/testing/RecordingUiPrompts.h"

namespace trv::console {
namespace {

namespace fs = std::filesystem;
using Kind = RecordingUiPrompts::Kind;

// A fixed InfoFrame payload shared by several tests; its bytes appear verbatim, in lower-case hex,
// in raw rows, details and exports.
const std::vector<uint8_t> kAvi{0x82, 0x02, 0x0D, 0x87, 0x5E, 0xA8, 0x9B, 0x10, 0x71,
                                0x02, 0x01, 0x38, 0x04, 0x00, 0x00, 0x80, 0x07};

class EventLogWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device the window records when a capture starts; CaptureStates reads its type and
        // serial back through Identity.
        SelectedDevice device;
        device.deviceType = 3;
        const std::string serial = "K0000101";
        std::copy(serial.begin(), serial.end(), device.serial.begin());
        engine.device = device;
        // Every test starts from no saved settings.
        QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, "Marovek", "TRV_Console").fileName());
        // Open runs after the settings file is gone, so the window starts with default filters,
        // columns and time modes.
        Open();
        // The folder name carries the process id so test processes sharing TempDir do not clear
        // each other's files; any leftover from an earlier run is removed first.
        folder = fs::path(::testing::TempDir()) / ("eventlog_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The window goes first, before the folder and the engine it is attached to, since
        // destroying it detaches its notifications from the engine.
        form.reset();
        fs::remove_all(folder);
    }

    void Open()
    {
        // Each call builds a fresh window; the settings test calls it a second time to see what
        // the first window stored.
        form = std::make_unique<TEventLog>();
        form->AttachEventGrabber(&engine);
        form->resize(900, 500);
        form->show();
        // Processing events lets show and resize take effect, so visibility and header sizes are
        // real when tests read them.
        QApplication::processEvents();
    }

    template <typename T>
    T* Child(const char* name) const
    {
        // Children are found by object name; a missing one records a non-fatal failure and null is
        // returned.
        T* child = form->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            ADD_FAILURE() << "no " << name;
        return child;
    }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    TextGrid* Grid() const { return form->Grid(); }

    // LineText gives all four cells joined with CRLF whether or not their columns are shown, as
    // the rows with a hidden Type column in the settings test show.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < Grid()->LineCount(); ++i)
            rows.push_back(Grid()->LineText(i).toStdString());
        return rows;
    }

    // Starts a capture, lets `append` add events while it runs, stops it.
    template <typename Fn>
    void Capture(Fn append)
    {
        // Start is enabled only once a source is open; the click only requests the start and Step
        // carries it out, so events are appended while the capture runs.
        engine.OpenSource();
        Button("BTN_StartCapture")->click();
        engine.Step();
        append();
        // One refresh lists the appended events before the stop.
        form->UpdateTimerEV();
        Button("BTN_StopCapture")->click();
        engine.Step();
    }

    void AddEveryKind()
    {
        engine.Append(EVENT_AVMUTE, {1}, 0);
        engine.Append(EVENT_TIMESTAMP_ROLLOVER, {}, 10);
        engine.Append(EVENT_AVI_INFOFRAME, kAvi, 100);
        engine.Append(EVENT_AUDIO_STATUS, {0, 2, 16, 0, 0x44, 0xAC, 0, 0}, 200);
        engine.Append(EVENT_SYNC_STATUS, {1}, 1000);
        engine.Append(0x99, {1}, 300000);
    }

    // A name with no extension gets one from the chosen filter: the tests expect 1 to add .evl, 2
    // to add .EVL and 3 to add .CSV.
    std::string PathOf(const char* name) const { return (folder / name).string(); }
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Save(const std::string& path, int filter)
    {
        // The dialog's answer is scripted before the click because the click asks for it at once.
        prompts.Script(RecordingUiPrompts::FileAnswer{FileChoice{path, filter}});
        Button("BTN_SaveBin")->click();
    }
    void Load(const std::string& path)
    {
        prompts.Script(RecordingUiPrompts::FileAnswer{FileChoice{path, 1}});
        Button("BTN_LoadBin")->click();
    }
    std::string LastMessage() const
    {
        // The text of the most recent prompt of any kind, or empty when none was shown.
        const auto all = prompts.Prompts();
        return all.empty() ? std::string() : all.back().text;
    }

    // Declared before form, so the engine outlives the window attached to it.
    MemoryEventEngine engine;
    RecordingUiPrompts prompts;
    // Built after prompts, which it points to; while it lives, every prompt the window shows is
    // routed to prompts.
    ScopedUiPrompts scopedPrompts{&prompts};
    std::unique_ptr<TEventLog> form;
    fs::path folder;
};

// The visible state checked after each step: start and stop visibility and enabled state, whether
// load and save are enabled, whether the refresh timer runs, and the text of status panel 1.
struct Controls {
    bool startVisible, startEnabled, stopVisible, stopEnabled, load, save, timer;
    std::string panel;
    friend bool operator==(const Controls&, const Controls&) = default;
};

// Booleans print as 0 or 1 digits, so a failed comparison shows which control differs.
std::ostream& operator<<(std::ostream& out, const Controls& c)
{
    return out << "start " << c.startVisible << c.startEnabled << " stop " << c.stopVisible << c.stopEnabled << " load "
               << c.load << " save " << c.save << " timer " << c.timer << " '" << c.panel << "'";
}

TEST_F(EventLogWindow, CaptureStates)
{
    // Reads every control afresh, since each action changes several of them.
    const auto controls = [&] {
        return Controls{Button("BTN_StartCapture")->isVisible(),  Button("BTN_StartCapture")->isEnabled(),
                        Button("BTN_StopCapture")->isVisible(),   Button("BTN_StopCapture")->isEnabled(),
                        Button("BTN_LoadBin")->isEnabled(),       Button("BTN_SaveBin")->isEnabled(),
                        Child<QTimer>("UpdateTimer")->isActive(), form->PanelText(1).toStdString()};
    };
    // Each step acts on the state the steps before it left, so the table only works in this order.
    const struct {
        const char* step;
        std::function<void()> action;
        Controls expected;
    } steps[] = {
        {"created", [] {}, {true, false, false, false, true, true, false, "Idle"}},
        {"source opened", [&] { engine.OpenSource(); }, {true, true, false, false, true, true, false, "Idle"}},
        {"start",
         [&] { Button("BTN_StartCapture")->click(); },
         {true, false, false, false, false, true, false, "Starting ..."}},
        {"started", [&] { engine.Step(); }, {false, false, true, true, false, false, true, "Capturing data ..."}},
        {"stop", [&] { Button("BTN_StopCapture")->click(); }, {false, false, true, false, false, false, true, "Idle"}},
        {"stopped, no events", [&] { engine.Step(); }, {true, true, false, false, true, false, false, "Idle"}},
        {"start again",
         [&] { engine.startFails = true, Button("BTN_StartCapture")->click(); },
         {true, false, false, false, false, false, false, "Starting ..."}},
        {"start failed", [&] { engine.Step(); }, {true, true, false, false, true, false, false, "Idle"}},
        {"started with events",
         [&] {
             // Clearing the flag lets this start succeed; the event appended after it is what
             // keeps save enabled after the next stop.
             engine.startFails = false;
             Button("BTN_StartCapture")->click();
             engine.Step();
             engine.Append(EVENT_AVMUTE, {1}, 0);
         },
         {false, false, true, true, false, false, true, "Capturing data ..."}},
        {"stopped with events",
         [&] {
             // With an event captured, the stop leaves save enabled, whereas the stop with none
             // left it disabled.
             Button("BTN_StopCapture")->click();
             engine.Step();
         },
         {true, true, false, false, true, true, false, "Idle"}},
        {"source released", [&] { engine.ReleaseSource(); }, {true, false, false, false, true, true, false, "Idle"}},
    };
    for (const auto& s : steps) {
        s.action();
        EXPECT_EQ(controls(), s.expected) << s.step;
    }
    // All three start clicks reach the engine, the failed one included; only two stops were
    // clicked.
    EXPECT_EQ(engine.StartRequests(), 3);
    EXPECT_EQ(engine.StopRequests(), 2);

    // The identity of the last start: card type, serial and versions.
    const CaptureIdentity& id = form->Identity();
    // The type and serial are the ones given to the engine in SetUp.
    EXPECT_EQ(id.DeviceType, 3);
    EXPECT_EQ(id.SerialText(), "K0000101");
    EXPECT_EQ(id.ApiVersion, (Version3{2, 0, 9}));
    EXPECT_EQ(id.FpgaVersion, (Version3{1, 4, 7}));
}

TEST_F(EventLogWindow, StartClearsTheEventsAndTheList)
{
    AddEveryKind();
    form->UpdateTimerEV();
    // Five rows for six events, since the rollover is not listed.
    ASSERT_EQ(Grid()->LineCount(), 5);
    engine.OpenSource();
    Button("BTN_StartCapture")->click();
    // The click clears both at once, before Step completes the start.
    EXPECT_EQ(engine.GetEventCount(), 0);
    EXPECT_EQ(Grid()->LineCount(), 0);
}

TEST_F(EventLogWindow, RowsFiltersAndTimeModes)
{
    AddEveryKind();
    // In the default milli mode a timestamp is ticks times 0.256 with one decimal: 100 gives 25.6
    // and 300000 gives 76800.0.
    form->UpdateTimerEV();
    // Line numbers are event numbers: the rollover leaves a gap.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "1\r\n0.0\r\nAVMUTE\r\n1 (Muted)",
                          "3\r\n25.6\r\nAVI IF\r\n82 02 0d 87 5e a8 9b 10 71 02 01 38 04 00 00 80 07 ",
                          "4\r\n51.2\r\nAudio Status\r\n44 kHz, 16 bits, 2 channels - Muted",
                          "5\r\n256.0\r\nSync Status\r\nDE detected", "6\r\n76800.0\r\n??? (0x99)\r\n01 "}));

    // Relative to the row above, not to the event before.
    Child<QCheckBox>("CB_Show_AV")->click();
    // With AVMUTE and Audio Status hidden, the Sync Status row shows 1000 − 100 = 900 ticks,
    // 230.4, the gap to the AVI row rather than to the hidden event at 200.
    Child<QAction>("POP_TimeFromPrevious")->trigger();
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "3\r\n25.6\r\nAVI IF\r\n82 02 0d 87 5e a8 9b 10 71 02 01 38 04 00 00 80 07 ",
                          "5\r\n230.4\r\nSync Status\r\nDE detected", "6\r\n76544.0\r\n??? (0x99)\r\n01 "}));

    // Human time is minutes:seconds with six decimals, still from the previous row: 299000 ticks
    // are 76.544 s, shown 1:16.544000; raw only shows data as hex, and the IF and AV clicks swap
    // the AVI row for AVMUTE and Audio Status.
    Child<QAction>("POP_ShowHumanTime")->trigger();
    Child<QAction>("POP_ShowRawOnly")->trigger();
    Child<QCheckBox>("CB_Show_IF")->click();
    Child<QCheckBox>("CB_Show_AV")->click();
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{
                  "1\r\n0:00.000000\r\nAVMUTE\r\n01 ", "4\r\n0:00.051200\r\nAudio Status\r\n00 02 10 00 44 ac 00 00 ",
                  "5\r\n0:00.204800\r\nSync Status\r\n01 ", "6\r\n1:16.544000\r\n??? (0x99)\r\n01 "}));

    // New events append to the list.
    Child<QAction>("POP_TimeFromStart")->trigger();
    Child<QAction>("POP_ShowMilli")->trigger();
    Child<QCheckBox>("CB_Show_GE")->click();
    // With GE hidden, Sync Status and the 0x99 row drop out; the video status at 300001 ticks from
    // start is 76800.256, rounded to 76800.3, and it gets event number 7.
    engine.Append(EVENT_VIDEO_STATUS, {0x01}, 300001);
    form->UpdateTimerEV();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1\r\n0.0\r\nAVMUTE\r\n01 ",
                                                "4\r\n51.2\r\nAudio Status\r\n00 02 10 00 44 ac 00 00 ",
                                                "7\r\n76800.3\r\nVideo Status\r\n01 "}));
    // Back to decoded data and time from the previous row: the video row is 300001 − 200 = 299801
    // ticks after Audio Status, 76749.056, shown 76749.1.
    Child<QAction>("POP_ShowDecoded")->trigger();
    Child<QAction>("POP_TimeFromPrevious")->trigger();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1\r\n0.0\r\nAVMUTE\r\n1 (Muted)",
                                                "4\r\n51.2\r\nAudio Status\r\n44 kHz, 16 bits, 2 channels - Muted",
                                                "7\r\n76749.1\r\nVideo Status\r\nInvalid"}));
}

TEST_F(EventLogWindow, FilterChangeWhileCapturingWaitsForTheNextTick)
{
    engine.OpenSource();
    Button("BTN_StartCapture")->click();
    engine.Step();
    AddEveryKind();
    form->UpdateTimerEV();
    ASSERT_EQ(Grid()->LineCount(), 5);
    // While capturing, the filter click empties the list at once and it is refilled only on the
    // next tick.
    Child<QCheckBox>("CB_Show_IF")->click();
    EXPECT_EQ(Grid()->LineCount(), 0);
    form->UpdateTimerEV();
    // Four rows: the five before, less the AVI InfoFrame.
    EXPECT_EQ(Grid()->LineCount(), 4);
    engine.Append(EVENT_SPD_INFOFRAME, {0x83}, 300002);
    engine.Append(EVENT_CABLE_STATUS, {1}, 300003);
    form->UpdateTimerEV();
    EXPECT_EQ(Rows().back(), "8\r\n76800.8\r\nCable Status\r\nCable is plugged");
    EXPECT_EQ(Grid()->LineCount(), 5);
}

TEST_F(EventLogWindow, HiddenColumnsComeBackWithTheirWidth)
{
    AddEveryKind();
    form->UpdateTimerEV();
    auto* header = Child<QHeaderView>("HC_Headers");
    // Captions in visual order, so hidden sections drop out of the list.
    const auto captions = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < header->count(); ++i)
            out.push_back(
                header->model()->headerData(header->logicalIndex(i), Qt::Horizontal).toString().toStdString());
        return out;
    };
    EXPECT_EQ(captions(), (std::vector<std::string>{"Line", "Timestamp", "Type", "Data"}));
    EXPECT_EQ(header->sectionSize(3), 208);
    // Type is section 2 while all four columns show.
    header->resizeSection(2, 123);

    Child<QAction>("POP_ShowType")->trigger();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Line", "Timestamp", "Data"}));
    // With Type hidden, Data moves to section 2 and keeps its own width of 208.
    EXPECT_EQ(header->sectionSize(2), 208);
    Child<QAction>("POP_ShowType")->trigger();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Line", "Timestamp", "Type", "Data"}));
    // Type comes back at the 123 it had before it was hidden.
    EXPECT_EQ(header->sectionSize(2), 123);

    // Line always stays.
    Child<QAction>("POP_ShowTimestamp")->trigger();
    Child<QAction>("POP_ShowType")->trigger();
    Child<QAction>("POP_ShowRaw")->trigger();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Line"}));
    // Hiding columns never removes rows.
    EXPECT_EQ(Grid()->LineCount(), 5);
}

TEST_F(EventLogWindow, SettingsComeBackAtTheNextShowAndTakeEffect)
{
    AddEveryKind();
    form->UpdateTimerEV();
    Child<QCheckBox>("CB_Show_AV")->click();
    Child<QAction>("POP_TimeFromPrevious")->trigger();
    Child<QAction>("POP_ShowHumanTime")->trigger();
    Child<QAction>("POP_ShowType")->trigger();
    Child<QHeaderView>("HC_Headers")->resizeSection(2, 150);  // Data
    form->hide();
    // The window is hidden and destroyed before reopening, so the new one sees only what this one
    // stored.
    form.reset();

    // The reopened window is attached to the same engine, so its list is rebuilt from the same six
    // events with the restored filter and modes.
    Open();
    EXPECT_FALSE(Child<QCheckBox>("CB_Show_AV")->isChecked());
    auto* header = Child<QHeaderView>("HC_Headers");
    ASSERT_EQ(header->count(), 3);
    EXPECT_EQ(header->model()->headerData(2, Qt::Horizontal).toString(), "Data");
    // Type is still hidden, so Data is section 2 and keeps its width of 150.
    EXPECT_EQ(header->sectionSize(2), 150);
    // The first listed row has no row above, so its time is from the start: 100 ticks,
    // 0:00.025600.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "3\r\n0:00.025600\r\nAVI IF\r\n82 02 0d 87 5e a8 9b 10 71 02 01 38 04 00 00 80 07 ",
                          "5\r\n0:00.230400\r\nSync Status\r\nDE detected", "6\r\n1:16.544000\r\n??? (0x99)\r\n01 "}));
}

TEST_F(EventLogWindow, MouseWheelScrollsTheListOnlyOverItsPanel)
{
    // Two hundred rows, enough for the scroll range to pass 100.
    for (int i = 0; i < 200; ++i)
        engine.Append(EVENT_AVMUTE, {1}, static_cast<uint64_t>(i));
    form->UpdateTimerEV();
    QApplication::processEvents();
    auto* bar = Child<QScrollBar>("SB_YScroll");
    ASSERT_GT(bar->maximum(), 100);
    // Starts mid-range so scrolling both ways can be seen.
    bar->setValue(50);

    const auto wheel = [&](QWidget* target, int delta) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    wheel(Grid(), 120);  // one notch up: three rows
    EXPECT_EQ(bar->value(), 47);
    // Over the header, two notches down move six rows, from 47 to 53.
    wheel(Child<QHeaderView>("HC_Headers"), -240);
    EXPECT_EQ(bar->value(), 53);
    // Over the details pane the wheel leaves the list's scrollbar alone.
    wheel(Child<QPlainTextEdit>("Details")->viewport(), 120);
    EXPECT_EQ(bar->value(), 53);
}

TEST_F(EventLogWindow, DetailsFollowTheSelection)
{
    AddEveryKind();
    form->UpdateTimerEV();
    auto* details = Child<QPlainTextEdit>("Details");
    Grid()->Select(1);  // the AVI InfoFrame, event 2
    // The expected text comes from the shared details formatter; the pane stores line breaks as
    // \n, so CRLF is converted before comparing.
    const QString expected =
        QString::fromStdString(EventDetailsText(2, engine.GetEvent(2), 0, false)).replace("\r\n", "\n");
    EXPECT_EQ(details->toPlainText().trimmed(), expected.trimmed());
    // A mode clicked again lists nothing anew, so the selection stays.
    Child<QAction>("POP_ShowMilli")->trigger();
    Child<QAction>("POP_TimeFromStart")->trigger();
    EXPECT_EQ(Grid()->Selected(), 1);
    // A cleared selection leaves nothing to detail.
    Child<QCheckBox>("CB_Show_GE")->click();
    EXPECT_EQ(details->toPlainText(), QString());
}

TEST_F(EventLogWindow, ScreenshotWithEveryEventKind)
{
    const std::vector<uint8_t> video{0x03, 0x44, 0x58, 0x02, 0x14, 0x44, 0x02, 0x00, 0x80, 0x07, 0x38, 0x04, 0x0F};
    Capture([&] {
        engine.Append(EVENT_CABLE_STATUS, {1}, 0);
        engine.Append(EVENT_SYNC_STATUS, {1}, 40);
        engine.Append(EVENT_VIDEO_STATUS, video, 2100);
        engine.Append(EVENT_AVI_INFOFRAME, kAvi, 2200);
        engine.Append(EVENT_SPD_INFOFRAME, {0x83, 1, 25, 0, 'B', 'E', 'N', 'C', 'H'}, 2300);
        engine.Append(EVENT_AUDIO_INFOFRAME, {0x84, 1, 10, 0x5F, 0x01, 0x0D}, 2400);
        engine.Append(EVENT_MPEG_INFOFRAME, {0x85, 1, 10, 0x70}, 2500);
        engine.Append(EVENT_VENDOR_INFOFRAME, {0x81, 1, 5, 0x2E, 0x03, 0x0C, 0x00, 0x20, 0x01}, 2600);
        engine.Append(EVENT_ACP, {0x04, 0x02, 0x00, 0x01, 0x9B}, 2700);
        engine.Append(EVENT_AUDIO_STATUS, {1, 2, 16, 0, 0x80, 0xBB, 0, 0}, 2800);
        engine.Append(EVENT_ACS, {0x04, 0x00, 0x00, 0x02, 0x02}, 2900);
        engine.Append(EVENT_AVMUTE, {0}, 3000);
        engine.Append(EVENT_TIMESTAMP_ROLLOVER, {}, 3100);
        engine.Append(EVENT_NO_AVI, {}, 3200);
        engine.Append(EVENT_DP_EXTENSION_PACKET, {0, 0x84, 0x1B, 0x44, 1, 2}, 3300);
        engine.Append(EVENT_VBID, {0x14}, 3400);
        engine.Append(EVENT_MSA, {0x21, 0x00, 0x98, 0x08, 0xC0, 0x00, 0x80, 0x07, 0x2C, 0x00}, 3500);
        engine.Append(0x99, {1, 2, 3}, 3600);
    });
    // Eighteen events appended, the rollover among them unlisted, leave 17 rows.
    EXPECT_EQ(Grid()->LineCount(), 17);
    // Row 3 is the AVI InfoFrame, after cable, sync and video status.
    Grid()->Select(3);
    EXPECT_TRUE(Child<QPlainTextEdit>("Details")->toPlainText().contains("AVI (Auxiliary Video InfoFrame)"));
    // Processing events first lets the details text and list paint before the image is taken.
    QApplication::processEvents();
    SaveScreenshot(*form, QStringLiteral("eventlog_window.png"));
}

TEST_F(EventLogWindow, SaveAndLoadBack)
{
    // Save works from the start, even with no events: a bare header that
    // loads as an empty log.
    Save(PathOf("empty"), 2);
    // A header with no records is 53 bytes; filter 2 added the upper-case .EVL extension.
    EXPECT_EQ(Contents(PathOf("empty.EVL")).size(), 53u);
    // Saving leaves panel 1 as it was; loading sets it to Data Loaded and panel 2 to the file's
    // capture identity, here unknown with zero versions.
    EXPECT_EQ(form->PanelText(1), "Idle");
    Load(PathOf("empty.EVL"));
    EXPECT_EQ(form->PanelText(1), "Data Loaded");
    EXPECT_EQ(form->PanelText(2), "Captured from Unknown [] (FPGA V0.0.0, FW V0.0.0), with TRV04 Console V0.0.0");

    // Records come back byte for byte, stale data bytes and rollovers included.
    Capture([&] {
        AddEveryKind();
        LinkEventRecord stale = MakeRecord(EVENT_AVMUTE, {1}, 7);
        stale.data.fill(0xEE);
        stale.data[0] = 1;
        engine.Append(stale);
    });
    // A live capture shows no identity line in panel 2.
    EXPECT_EQ(form->PanelText(2), "");
    Save(PathOf("log"), 1);
    const std::string saved = Contents(PathOf("log.evl"));
    // 53 header bytes plus 75 per record: six from AddEveryKind and the stale one, 53 + 525 = 578.
    ASSERT_EQ(saved.size(), 53u + 7 * 75);
    // The events are cleared so the count after loading can only come from the file.
    engine.ClearEvents();
    Load(PathOf("log.evl"));
    EXPECT_EQ(form->PanelText(2),
              "Captured from TRV-04 KSTO [K0000101] (FPGA V1.4.7, FW V3.2.1), with TRV04 Console V2.1.0");
    EXPECT_EQ(engine.GetEventCount(), 7);
    // Event 6 is the stale record; its byte 64 still holds 0xEE after the round trip.
    EXPECT_EQ(engine.GetEvent(6).data[64], 0xEE);
    // Seven events, six rows: the rollover is not listed.
    EXPECT_EQ(Grid()->LineCount(), 6);
    Save(PathOf("again.evl"), 2);
    const std::string again = Contents(PathOf("again.evl"));
    // The name already ends in .evl, so no extension is added; bytes 14 to 19 are left out of the
    // comparison and every other byte must match the first save.
    EXPECT_EQ(again.substr(0, 14), saved.substr(0, 14));
    EXPECT_EQ(again.substr(20), saved.substr(20));
    // Checks that the window asked nothing the script did not answer.
    EXPECT_EQ(prompts.UnexpectedPrompts(), 0);
}

TEST_F(EventLogWindow, OverwriteNoAsksForAnotherName)
{
    // An existing file that a declined overwrite must leave as it is.
    std::ofstream(PathOf("log.evl")) << "old";
    engine.Append(EVENT_AVMUTE, {1}, 0);
    // Three answers in order: the first file name, No to overwriting, then cancelling the second
    // dialog.
    prompts.Script(RecordingUiPrompts::FileAnswer{FileChoice{PathOf("log"), 1}});
    prompts.Script(RecordingUiPrompts::YesNoAnswer{false});
    prompts.Script(RecordingUiPrompts::FileAnswer{std::nullopt});
    Button("BTN_SaveBin")->click();
    const auto asked = prompts.Prompts();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, Kind::SaveFile);
    EXPECT_EQ(asked[1].text, "The file 'log.evl' already exists\r\n\r\nOverwrite?");
    EXPECT_EQ(asked[2].kind, Kind::SaveFile);
    EXPECT_EQ(asked[2].file.fileName, PathOf("log"));  // the dialog starts from the name given before
    EXPECT_EQ(Contents(PathOf("log.evl")), "old");

    // A name already ending in .evl keeps its lower-case extension under filter 2; Yes overwrites
    // the old file with a header and one 75-byte record.
    prompts.Script(RecordingUiPrompts::FileAnswer{FileChoice{PathOf("log.evl"), 2}});
    prompts.Script(RecordingUiPrompts::YesNoAnswer{true});
    Button("BTN_SaveBin")->click();
    EXPECT_EQ(Contents(PathOf("log.evl")).size(), 53u + 75);
    // Only log.evl exists, so neither save created a second file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
}

TEST_F(EventLogWindow, ExportsThroughTheSaveDialog)
{
    AddEveryKind();
    form->UpdateTimerEV();
    Child<QCheckBox>("CB_Show_IF")->click();
    // Filter 3 exports the listed rows as CSV, adding .CSV; the yes/no answer is for the question
    // the export asks.
    prompts.Script(RecordingUiPrompts::FileAnswer{FileChoice{PathOf("log"), 3}});
    prompts.Script(RecordingUiPrompts::YesNoAnswer{true});
    Button("BTN_SaveBin")->click();
    const std::string csv = Contents(PathOf("log.CSV"));
    // The export follows the current filter, so no AVI IF row, and writes data as hex with its own
    // type names such as AUDIO STATE.
    EXPECT_NE(csv.find("\r\nLine,Timestamp,Type,Data\r\n1,0.0,AVMUTE,01 \r\n4,51.2,AUDIO STATE,"), std::string::npos);
    EXPECT_EQ(csv.find("AVI IF"), std::string::npos);

    // A .txt name under filter 1 gives fixed-width text columns separated by " - ", answering No
    // this time.
    prompts.Script(RecordingUiPrompts::FileAnswer{FileChoice{PathOf("log.txt"), 1}});
    prompts.Script(RecordingUiPrompts::YesNoAnswer{false});
    Button("BTN_SaveBin")->click();
    EXPECT_NE(Contents(PathOf("log.txt")).find("      3 -         25.6 - AVI IF   - 82 02 0d 87 "), std::string::npos);
    EXPECT_EQ(prompts.UnexpectedPrompts(), 0);
}

// Load empties the list before it reads: a file that fails leaves nothing a
// save could write as if it were the file's. A file that cannot be opened is
// not read, and the list stays.
TEST_F(EventLogWindow, AFailedLoadLeavesAnEmptyListAndAnEmptySave)
{
    // A valid two-event file to cut and extend.
    MemoryEventEngine one;
    one.Append(EVENT_AVMUTE, {1}, 0);
    one.Append(EVENT_AVI_INFOFRAME, kAvi, 7);
    MemoryOutput evl;
    WriteEvlFile(one, {}, {}, evl);
    const std::string good = evl.Bytes();
    // 300 bytes from a fixed-seed linear congruential sequence, keeping bits 24 to 31 of each
    // step, so the noise is the same on every run.
    std::string noise(300, '\0');
    uint32_t x = 12345;
    for (char& c : noise)
        c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    // A valid log with bytes cut or added is reported as invalid EVL; the file shorter than the
    // 53-byte header and the noise get the CSV message instead.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } files[] = {
        {"cut.evl", good.substr(0, good.size() - 10), "Invalid Event-Log file (EVL)"},
        {"appended.evl", good + '\0', "Invalid Event-Log file (EVL)"},
        {"short.evl", good.substr(0, 52), "CSV File loading is not supported in current version"},
        {"noise.evl", noise, "CSV File loading is not supported in current version"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // Each case starts from a listed log, so the test can see the failed load empty it.
        AddEveryKind();
        form->UpdateTimerEV();
        ASSERT_EQ(Grid()->LineCount(), 5);
        std::ofstream(PathOf(f.name), std::ios::binary) << f.bytes;
        Load(PathOf(f.name));
        EXPECT_EQ(LastMessage(), std::string("Failed to read event data\r\n\r\n") + f.reason);
        EXPECT_EQ(engine.GetEventCount(), 0);
        EXPECT_EQ(Grid()->LineCount(), 0);
        EXPECT_EQ(form->PanelText(1), "Idle");
        EXPECT_EQ(form->PanelText(2), "");
        // A save after the failure must write only a header, with event count 0.
        const std::string saved = PathOf((std::string(f.name) + ".saved.evl").c_str());
        Save(saved, 2);
        const std::string bytes = Contents(saved);
        ASSERT_EQ(bytes.size(), kEvlHeaderSize) << "a header without records";
        EXPECT_EQ(bytes.substr(10, 4), std::string(4, '\0')) << "EventCount 0";
    }

    // Neither a missing file, a folder nor a named pipe (which must not
    // wait for a writer) is an event log; the list stays.
    AddEveryKind();
    form->UpdateTimerEV();
    // A FIFO with no writer would block an open for reading; the load must report it as unopenable
    // instead.
    ASSERT_EQ(::mkfifo(PathOf("pipe.evl").c_str(), 0600), 0);
    fs::create_directory(PathOf("folder.evl"));
    for (const char* name : {"gone.evl", "pipe.evl", "folder.evl"}) {
        Load(PathOf(name));
        EXPECT_EQ(LastMessage(), std::string("Couldn't open file '") + name + "'.");
    }
    // Saving into a folder that does not exist fails, naming only the file.
    Save(PathOf("missing/log.evl"), 2);
    EXPECT_EQ(LastMessage(), "Couldn't create file 'log.evl'");
    // None of these failures touched the list.
    EXPECT_EQ(Grid()->LineCount(), 5);
    EXPECT_EQ(prompts.UnexpectedPrompts(), 0);
}

// Events the card's FIFO dropped are not listed, so the status bar says that
// some were lost, from the tick that sees it until the next start or load.
TEST_F(EventLogWindow, LostEventsShowInTheStatusBar)
{
    engine.OpenSource();
    Button("BTN_StartCapture")->click();
    engine.Step();
    engine.Append(EVENT_AVMUTE, {1}, 0);
    form->UpdateTimerEV();
    EXPECT_EQ(form->PanelText(2), "");
    // The engine reports one overflow; the next tick shows it.
    engine.overflows = 1;
    form->UpdateTimerEV();
    EXPECT_EQ(form->PanelText(2), "Events lost: the card's event FIFO overflowed once");
    engine.overflows = 3;
    // A restart after an overflow reports the start again: the list goes on.
    form->OnCaptureStarted();
    engine.Append(EVENT_AVMUTE, {0}, 10);
    Button("BTN_StopCapture")->click();
    engine.Step();
    EXPECT_EQ(form->PanelText(2), "Events lost: the card's event FIFO overflowed 3 times");
    EXPECT_EQ(Grid()->LineCount(), 2) << "the events after the last tick are listed at the stop";
    SaveScreenshot(*form, QStringLiteral("eventlog_events_lost.png"));

    // Starting clears the message at the click, before Step.
    Button("BTN_StartCapture")->click();
    EXPECT_EQ(form->PanelText(2), "");
    engine.Step();
    Button("BTN_StopCapture")->click();
    engine.Step();
    // An overflow count left on the engine does not show after a load; panel 2 shows the file's
    // identity instead.
    engine.overflows = 2;
    MemoryEventEngine one;
    MemoryOutput evl;
    WriteEvlFile(one, {}, {}, evl);
    std::ofstream(PathOf("empty.evl"), std::ios::binary) << evl.Bytes();
    Load(PathOf("empty.evl"));
    EXPECT_EQ(form->PanelText(1), "Data Loaded");
    EXPECT_EQ(form->PanelText(2).left(13), "Captured from");
}

TEST_F(EventLogWindow, EventsAppendedDuringRefreshesAllArrive)
{
    engine.OpenSource();
    Button("BTN_StartCapture")->click();
    engine.Step();
    constexpr int kEvents = 20000;
    std::atomic<bool> done{false};
    // The grabber thread appends while the main thread keeps refreshing, so refreshes run against
    // a growing event list.
    std::thread grabber([&] {
        for (int i = 0; i < kEvents; ++i)
            engine.Append(i % 3 ? EVENT_AVMUTE : EVENT_AVI_INFOFRAME, kAvi, static_cast<uint64_t>(i));
        done = true;
    });
    int refreshes = 0;
    while (!done) {
        form->UpdateTimerEV();
        ++refreshes;
    }
    grabber.join();
    // A last refresh after the join lists whatever the loop missed.
    form->UpdateTimerEV();
    ASSERT_EQ(Grid()->LineCount(), kEvents);
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(Grid()->GetData(i), static_cast<uintptr_t>(i));
    EXPECT_GT(refreshes, 0);
}

TEST_F(EventLogWindow, ClosingDetachesEveryNotification)
{
    // Attaching registered a notification in each of the five slots.
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_TRUE(engine.HasNotification(static_cast<EventGrabSlot>(slot)));
    form.reset();
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_FALSE(engine.HasNotification(static_cast<EventGrabSlot>(slot))) << slot;
    engine.ReleaseSource();  // nobody left to call
}

TEST_F(EventLogWindow, StopWithoutAWorkerOnlyDisablesTheButton)
{
    engine.OpenSource();
    Button("BTN_StartCapture")->click();
    engine.Step();
    // With no grab worker, Stop has nothing to ask the engine for.
    engine.hasGrabber = false;
    form->BTN_StopCaptureClick();
    EXPECT_FALSE(Button("BTN_StopCapture")->isEnabled());
    EXPECT_EQ(engine.StopRequests(), 0);
    EXPECT_EQ(form->PanelText(1), "Capturing data ...");

    // A window never attached to an engine; a stop and a timer tick must still run and leave Stop
    // disabled.
    TEventLog alone;
    alone.BTN_StopCaptureClick();
    alone.UpdateTimerEV();
    EXPECT_FALSE(alone.findChild<QPushButton*>("BTN_StopCapture")->isEnabled());
}

}  // namespace
}  // namespace trv::console
