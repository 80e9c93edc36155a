// Start-up and shutdown of the whole console: the waiting panel, the device
// list, the failures that end the program, a close at any moment.
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>

#include "console/video/RenderControl.h"
#include "device/api/ScopedDeviceModelFactory.h"
#include "device/system/testing/FakeDeviceModel.h"
#include "platform/ipc/IpcName.h"
#include "platform/ipc/Refusals.h"
#include "tests/console/shell/ShellFixture.h"
#include "trvapi32_errors.h"

namespace {

using namespace shelltest;

class StartupTest : public ShellFixture {};

// The settings file is removed by SetUp, so this start reads no stored settings; the empty bench
// description gives the three devices counted below.
TEST_F(StartupTest, WaitsForTheEngineThenListsTheDevices)
{
    UseBench("");
    // Start returns while the engine's initialisation is still running, so the checks up to the
    // screenshot see the waiting state.
    StartConsole();
    ASSERT_TRUE(started_);
    // The engine's end callback needs this thread, so nothing has moved yet.
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(Main().windowTitle(), "TRV Console - Controls");
    EXPECT_EQ(PanelCaption(MainControl<QFrame>("PNL_DevNotOpen")), "Please wait...");
    EXPECT_FALSE(MainControl<QGroupBox>("GBOX_DevList")->isVisible());
    EXPECT_FALSE(MainControl<QFrame>("PNL_OpenDev")->isVisible());
    EXPECT_EQ(StatusLong(), "Searching devices");
    EXPECT_EQ(StatusShort(), "Init");
    EXPECT_FALSE(app_->Forms().video->isVisible());
    consoletest::SaveScreenshot(Main(), "main_waiting");

    // WaitUntil keeps this thread turning, which lets the engine's end callback run; the device
    // list showing marks the switch from waiting to listing.
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MainControl<QGroupBox>("GBOX_DevList")->isVisible(); }));
    EXPECT_EQ(PanelCaption(MainControl<QFrame>("PNL_DevNotOpen")), "");
    // The short status panel may change only after the list shows, so it is polled rather than
    // read once.
    EXPECT_TRUE(consoletest::WaitUntil([&] { return StatusShort() == "Waiting"; }));
    EXPECT_EQ(StatusLong(), " ");
    EXPECT_TRUE(app_->Forms().video->isVisible());
    // ASSERT rather than EXPECT, because the loop below indexes devices 0 to 2 and their radio
    // buttons.
    ASSERT_EQ(Core().GetDeviceCount(), 3);
    for (int d = 0; d < 3; ++d) {
        const trv::DeviceDescriptor* device = Core().GetDevice(d);
        ASSERT_NE(DeviceRadio(d), nullptr);
        // A device caption is its product name, a space, then its serial number in square
        // brackets.
        EXPECT_EQ(DeviceRadio(d)->text().toStdString(),
                  std::string(device->productName) + " [" + device->serialNumber + "]");
        for (int i = 0; i < device->InputCount(); ++i)
            EXPECT_EQ(InputRadio(d, i)->text().toStdString(), device->inputs[i].name);
        // No device is checked after start, which is why Open and firmware update stay disabled
        // below.
        EXPECT_FALSE(DeviceRadio(d)->isChecked());
    }
    EXPECT_FALSE(MainControl<QPushButton>("BTN_OpenDev")->isEnabled());
    EXPECT_FALSE(MainControl<QPushButton>("BTN_UpdateFW")->isEnabled());
    consoletest::SaveScreenshot(Main(), "main_list");
}

TEST_F(StartupTest, ABenchWithoutCardsSaysSo)
{
    // A bench with an empty card array: the initialisation still ends, but with nothing to list.
    UseBench(R"({ "cards": [] })");
    StartConsole();
    // Waits on the open panel, not the device list, because the list group stays hidden when no
    // card is found.
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MainControl<QFrame>("PNL_OpenDev")->isVisible(); }));
    EXPECT_EQ(PanelCaption(MainControl<QFrame>("PNL_DevNotOpen")), "No devices found ...");
    EXPECT_FALSE(MainControl<QGroupBox>("GBOX_DevList")->isVisible());
    EXPECT_FALSE(MainControl<QPushButton>("BTN_OpenDev")->isVisible());
    EXPECT_FALSE(MainControl<QPushButton>("BTN_UpdateFW")->isVisible());
    EXPECT_EQ(MainControl<QLabel>("LB_OpenMessage")->text(), "You might need to restart the system");
    // Unlike a start with devices, the video window is not shown.
    EXPECT_FALSE(app_->Forms().video->isVisible());
}

TEST_F(StartupTest, ImagingFailureShowsItsTextAndMakesNoWindow)
{
    UseBench("");
    ConsoleAppOptions options;
    // Any non-empty text from checkImaging is a failure; the fixture's default returns an empty
    // string, so other tests pass this check.
    options.checkImaging = [] { return std::string("Failed to load image codecs: libpng 1.6 mismatch"); };
    StartConsole(std::move(options));
    // Start fails before any window, engine or console status exists, and the application already
    // counts as ended.
    EXPECT_FALSE(started_);
    EXPECT_TRUE(app_->Ended());
    EXPECT_EQ(app_->Forms().main, nullptr);
    EXPECT_EQ(app_->Core(), nullptr);
    EXPECT_EQ(trv::GetConsoleStatus(), nullptr);
    // The failure text reaches the prompts unchanged, as the only message.
    EXPECT_EQ(ui_.takeMessages(), (std::vector<std::string>{"Failed to load image codecs: libpng 1.6 mismatch"}));
}

TEST_F(StartupTest, AStoredNumberThatIsNoIntegerNamesItsSettingInTheBox)
{
    UseBench("");
    // The value is all digits but larger than a 32-bit int can hold.
    WriteIni("[ConsoleMainForm]\nED_FrameLimit_Text=99999999999\n");
    StartConsole();
    ASSERT_TRUE(started_);
    // The box names the refused value, then after a blank line the key, its section and the full
    // settings path; the start itself still succeeds.
    EXPECT_EQ(ui_.takeMessages(), (std::vector<std::string>{"'99999999999' is not a valid integer value\r\n\r\n"
                                                            "Setting: ED_FrameLimit_Text in [ConsoleMainForm] of '" +
                                                            iniPath_.toStdString() + "'"}));
    // The refused value leaves the frame-limit box empty rather than holding a cut-down number.
    EXPECT_EQ(Main().findChild<QLineEdit*>("ED_FrameLimit")->text(), "");
}

TEST_F(StartupTest, ASettingsFileThatIsAPipeIsRefusedInsteadOfWaitedOn)
{
    UseBench("");
    // SetUp only removed the file, so the folder may not exist yet and mkfifo needs it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(iniPath_).path()));
    // Opening a named pipe for reading blocks until a writer appears, so a console that simply
    // opened it would hang here.
    ASSERT_EQ(mkfifo(iniPath_.toLocal8Bit().constData(), 0600), 0);
    StartConsole();
    ASSERT_TRUE(started_);
    EXPECT_EQ(ui_.takeMessages(),
              (std::vector<std::string>{"Settings file '" + iniPath_.toStdString() +
                                        "' is not a regular file.\r\n\r\nThe settings of this run are not read "
                                        "from it or kept in it."}));
    // Stopping first makes the check below cover the whole run, shutdown included.
    StopConsole();
    struct stat st {};
    // lstat looks at the path itself, so a pipe replaced by a file or a link fails the S_ISFIFO
    // check.
    ASSERT_EQ(lstat(iniPath_.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
    QFile::remove(iniPath_);
}

TEST_F(StartupTest, EngineInitFailureIsShownAfterPleaseWaitAndEndsTheProgram)
{
    UseBench("");
    // A fake factory with one card entry, set to fail at its first step with the driver-missing
    // code; it is installed through the scoped object that lives to the end of the test.
    trv::dev::fake::Factory failing({{3, "KS00F001"}});
    failing.failAt = 0;
    failing.failCode = ERR_SERVICE_DRIVER_MISSING;
    trv::dev::ScopedDeviceModelFactory scoped(&failing);
    StartConsole();
    // The waiting caption shows first; the failure surfaces only later through the engine's end
    // callback.
    EXPECT_EQ(PanelCaption(MainControl<QFrame>("PNL_DevNotOpen")), "Please wait...");
    ASSERT_TRUE(consoletest::WaitUntil([&] { return app_->Ended(); }));
    // Unlike the refusal cases of the next test, no reason line stands between the header and the
    // closing sentence.
    EXPECT_EQ(ui_.takeMessages(), (std::vector<std::string>{"TRV Console capture engine initialization error.\r\n\r\n"
                                                            "The program will now terminate"}));
    // Neither the engine nor its workers were started, so the shutdown has nothing of theirs to
    // stop.
    EXPECT_FALSE(Core().EngineReady());
    EXPECT_FALSE(Core().WorkersStarted());
    StopConsole();
}

TEST_F(StartupTest, AnInitFailureTheLibraryRefusedForAReasonShowsTheReason)
{
    // Handing the planted file to another uid with chown needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the planted object belongs to another uid";
    UseBench("");
    // What stands where this user's device table belongs.
    const std::string table = trv::ipc::ObjectPath("DeviceLookupTable.Plx.SharedLookupTable");
    // Both planted kinds need the parent folder of the table's path.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(table)).path()));
    struct Case {
        const char* what;
        std::function<bool()> plant;
        std::string reason;
    };
    // Each case plants a different object at the table's path; its reason is placed between the
    // fixed header and the closing sentence.
    const Case cases[] = {
        {"another user's object",
         [&] {
             QFile planted(QString::fromStdString(table));
             // All three steps must succeed: the file is created, given to uid 4321, then made
             // readable and writable by that owner only.
             return planted.open(QIODevice::WriteOnly) && chown(table.c_str(), 4321, 4321) == 0 &&
                    chmod(table.c_str(), 0600) == 0;
         },
         "shared object " + table + " belongs to uid 4321, not to you; remove it (its owner or root can)"},
        {"a folder", [&] { return mkdir(table.c_str(), 0700) == 0; },
         "shared object " + table + " is a folder, not a regular file; remove it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // plant runs once per case, after the previous case's remove_all cleared the path.
        ASSERT_TRUE(c.plant());
        // Reset before each start and again after each case, as every case starts a fresh console.
        trv::ipc::ClearRefusal();
        StartConsole();
        ASSERT_TRUE(consoletest::WaitUntil([&] { return app_->Ended(); }));
        EXPECT_EQ(ui_.takeMessages(),
                  (std::vector<std::string>{"TRV Console capture engine initialization error.\r\n\r\n" + c.reason +
                                            ".\r\n\r\nThe program will now terminate"}));
        StopConsole();
        // remove_all removes both the planted file and the planted folder.
        std::filesystem::remove_all(table);
        trv::ipc::ClearRefusal();
    }
}

// The console is ended and shut down straight after Start, while the initialisation may still be
// running; the console status must still be gone afterwards.
TEST_F(StartupTest, ClosingDuringTheInitReturnsAndSkipsTheEngineSteps)
{
    UseBench("");
    StartConsole();
    ASSERT_TRUE(started_);
    // Shut down before the init's end callback had a chance to run.
    app_->EndApplication();
    app_->Shutdown();
    EXPECT_EQ(trv::GetConsoleStatus(), nullptr);
}

TEST_F(StartupTest, OpeningHdmiShowsTheLivePicture)
{
    UseBench("");
    StartToList();
    // Opens input 0 of the first HDMI/DVI device on the bench.
    Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
    TVideo& video = *app_->Forms().video;
    RenderControl* render = video.Render();
    // Waits until the render control is shown and has presented at least three pictures.
    ASSERT_TRUE(consoletest::WaitUntil([&] { return render->isVisible() && render->PresentedPicture() >= 3; }))
        << "no picture reached the preview window";
    EXPECT_EQ(video.VideoWidth(), 1920);
    EXPECT_EQ(video.VideoHeight(), 1080);
    // Fit to window with the aspect kept: as large as the area allows at 16:9.
    QSize area = video.findChild<QScrollArea*>("SC_Live")->viewport()->size();
    // One side fills the viewport and neither exceeds it: an 800x600 area gives 800x450.
    EXPECT_TRUE(render->width() == area.width() || render->height() == area.height());
    EXPECT_LE(render->width(), area.width());
    EXPECT_LE(render->height(), area.height());
    // The 1-pixel tolerance absorbs rounding: a width of 800 gives 800*1080/1920 = 450.
    EXPECT_NEAR(render->width() * 1080.0 / 1920.0, render->height(), 1.0);
    QImage shown = render->grab().toImage();
    int lit = 0;
    // Samples the middle row at steps of a sixteenth of the width: a width of 800 steps by 50,
    // giving 16 samples.
    for (int x = 0; x < shown.width(); x += shown.width() / 16)
        lit += qGray(shown.pixel(x, shown.height() / 2)) > 16 ? 1 : 0;
    EXPECT_GT(lit, 4) << "the preview shows no bars";
    consoletest::SaveScreenshot(video, "video_live");
}

TEST_F(StartupTest, ExitEndsTheLoopAndTheShutdownClosesTheDevice)
{
    UseBench("");
    StartToList();
    Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
    ASSERT_NE(Core().SelectedDevice(), nullptr);
    // trigger runs the Exit action at once, so the application has ended by the next line.
    MainControl<QAction>("Exit1")->trigger();
    EXPECT_TRUE(app_->Ended());
    app_->Shutdown();
    // Shutdown releases the engine, so Core() is not used after this point.
    EXPECT_EQ(app_->Core(), nullptr) << "the engine goes with the preview window";
    // The card is free again for the next program.
    void* handle = nullptr;
    // The device library is initialised again directly, as another program would do after the
    // console.
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(0, 0, 0, &handle), 1);
    // The handle is released so the bench's teardown finds the card free.
    TRVAPI_Device_ReleaseSourceHandle(&handle);
}

}  // namespace
