// The analyser export through the console on a model bench: the menu command,
// the block the stand-in analyser checks against the model's picture, the
// analyser's command line, the end of an export by the finished bit or the
// analyser's exit, and every way an export fails.
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <QSettings>

#include "console/export/ExportBlock.h"
#include "engine/core/ScopedPause.h"
#include "engine/display/DisplayThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/records/DisplayState.h"
#include "engine/save/SaverThread.h"
#include "platform/ipc/IpcName.h"
#include "platform/process/Process.h"
#include "tests/console/export/StandInRun.h"
#include "tests/console/shell/ShellFixture.h"
#include "tests/support/OtherUser.h"
#include "tests/support/PrivateShm.h"

namespace {

using namespace shelltest;

// The block's name is one for the whole machine and a test plants another
// user's folder under it: the program (and the analysers it starts) get a
// /dev/shm of their own where the machine permits, so nothing left there
// meets another program. Made before main, while the program has one thread.
const std::string g_noPrivateShm = testsupport::PrivateShm("256m");

class AnalyserExportTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        machine_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::SystemScope, "Marovek", "TRV-04");
        ASSERT_EQ(machine_->fileName(), qEnvironmentVariable("XDG_CONFIG_DIRS") + "/Marovek/TRV-04.ini");
        machine_->clear();
        machine_->sync();
    }
    void TearDown() override
    {
        run_.reset();
        ShellFixture::TearDown();
        shm_unlink(trv::console::kExportBlockName);
    }

    // A console with the HDMI input of one card open, its source `source`
    // (motion 0: every frame is the same picture the stand-in computes).
    void OpenSource(const std::string& source, const std::string& analyser = TRV_STANDIN_ANALYSER)
    {
        UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": )" + source +
                 " } } ] }");
        run_ = std::make_unique<standin::Run>(::testing::UnitTest::GetInstance()->current_test_info()->name());
        run_->Env("QRV_STANDIN_SOURCE", source);
        ASSERT_NO_FATAL_FAILURE(StartToList());
        Autoconfig::WriteProgramString("QRVL_Executable", analyser);
        ASSERT_NO_FATAL_FAILURE(Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0));
        ASSERT_TRUE(MainControl<QAction>("QuorvelExport")->isEnabled());
        ASSERT_TRUE(LiveFramesReachTheSaver()) << "no live picture";
    }
    // The export gathers whatever frames pass the save worker next, and the
    // grab worker's colour space counts from the click: an operator exports
    // a source the preview shows live. Once the display worker has shown a
    // live frame, the black status frames sent while the source opened are
    // queued for the save worker or past it; once its queue has run dry,
    // every frame it takes is live.
    bool LiveFramesReachTheSaver()
    {
        bool shown = false;
        trv::GenericThread& display = *Core().Display()->Thread();
        const trv::StateCallback onVideo = [](void* data, const std::string&, uint64_t, uint64_t state) {
            if (state & trv::DISPLAY_STATE_VIDEO)
                *static_cast<bool*>(data) = true;
        };
        display.AddStateListener(onVideo, &shown, trv::DISPLAY_STATE_VIDEO);
        const bool live = consoletest::WaitUntil([&] { return shown; });
        display.RemoveStateListener(onVideo, &shown);
        trv::SaverThread& saver = *Core().Saver();
        return live && consoletest::PollUntil([&] {
                   trv::ScopedPause pause(*saver.Thread());
                   return saver.InputQueue()->Count() == 0;
               });
    }
    bool MenuEnabled() { return MainControl<QAction>("QuorvelExport")->isEnabled(); }
    bool Held() { return Core().sharedResourcesInUse.load(); }
    void Export() { MainControl<QAction>("QuorvelExport")->trigger(); }
    // The analyser has checked the block (or found it wrong).
    bool Checked()
    {
        return consoletest::PollUntil([&] {
            const std::string r = run_->Report();
            return r.find("frames matching") != std::string::npos || r.find("FAIL") != std::string::npos;
        });
    }
    pid_t StandInPid()
    {
        const std::string r = run_->Report();
        const size_t at = r.find("pid ");
        return at == std::string::npos ? 0 : static_cast<pid_t>(std::stol(r.substr(at + 4)));
    }
    // Back to idle: the menu item on, the flag clear, the name gone.
    void ExpectIdle()
    {
        EXPECT_TRUE(MenuEnabled());
        EXPECT_FALSE(Held());
        EXPECT_FALSE(standin::BlockNameExists());
    }

    // An export that failed on the frames' format: said, released, no analyser.
    void ExpectFormatChangeReported()
    {
        EXPECT_EQ(ui_.takeMessages(),
                  (std::vector<std::string>{"Failed to export video frames\r\nInvalid video format or video format "
                                            "changed during data gathering."}));
        ExpectIdle();
        EXPECT_EQ(run_->Args(), "") << "no analyser started";
    }

    std::unique_ptr<QSettings> machine_;
    std::unique_ptr<standin::Run> run_;
};

struct ExportCase {
    const char* name;
    const char* source;
    const char* mode;  // how the stand-in ends: done (bit 0, still running) or exit
    const char* exitCode;
    const char* sizeArgument;
    const char* header;
};

class ExportRuns : public AnalyserExportTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportRuns, TheAnalyserGetsEightModelFramesAndTheBlockIsFreedAtItsEnd)
{
    const ExportCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenSource(c.source));
    run_->Env("QRV_STANDIN_MODE", c.mode);
    run_->Env("QRV_STANDIN_EXIT", c.exitCode);
    Export();
    EXPECT_FALSE(MenuEnabled());
    EXPECT_TRUE(Held());
    ASSERT_TRUE(Checked());
    EXPECT_EQ(run_->Args(), std::string("-s\n") + c.sizeArgument + "\n");
    EXPECT_TRUE(run_->Reported(c.header)) << run_->Report();
    EXPECT_TRUE(run_->Reported("frames matching 8")) << run_->Report();
    const pid_t pid = StandInPid();
    ASSERT_GT(pid, 0);

    if (std::string(c.mode) == "done") {
        ASSERT_TRUE(consoletest::PollUntil([&] { return run_->Reported("finished"); }));
        // The next tick of the status timer ends the export.
        Main().StatusUpdateTimer();
        ExpectIdle();
        EXPECT_FALSE(standin::Gone(pid)) << "the analyser runs on after releasing the block";
        run_->Release();
    }
    // The analyser's end (whatever its code) ends the export, and it is reaped.
    ASSERT_TRUE(consoletest::PollUntil([&] { return MenuEnabled() && standin::Gone(pid); }));
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ExportRuns,
    ::testing::Values(ExportCase{"rgb1080", R"({ "mode": "1920x1080p60", "motion": 0, "pattern": "ramp" })", "done",
                                 "0", "$02F7600A", "header 10 1920 1080 8 8"},
                      ExportCase{"ycbcr422_1080",
                                 R"({ "mode": "1920x1080p60", "motion": 0, "pattern": "ramp", "color": "ycbcr422" })",
                                 "exit", "0", "$01FA400A", "header 10 1920 1080 8 4"},
                      // 30 and 36 bits per pixel go out from the 8-bit buffer; an exit
                      // code of 259 (3 once truncated) is an end like any other.
                      ExportCase{"deep_exit259",
                                 R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp", "depth": 10 })", "exit",
                                 "259", "$0070800A", "header 10 640 480 8 8"},
                      ExportCase{"deep36", R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp", "depth": 12 })",
                                 "exit", "0", "$0070800A", "header 10 640 480 8 8"}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

TEST_F(AnalyserExportTest, ClosingIsRefusedWhileTheAnalyserHoldsTheBlock)
{
    ASSERT_NO_FATAL_FAILURE(OpenSource(R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp" })"));
    run_->Env("QRV_STANDIN_MODE", "hold");
    Export();
    ASSERT_TRUE(Checked());
    ASSERT_TRUE(run_->Reported("frames matching 8")) << run_->Report();
    consoletest::SaveScreenshot(Main(), "export_held");
    Main().StatusUpdateTimer();
    EXPECT_TRUE(Held());
    EXPECT_FALSE(MenuEnabled());

    EXPECT_FALSE(Main().close());
    Click(MainControl<QPushButton>("BTN_Close"));
    EXPECT_EQ(ui_.takeMessages(), (std::vector<std::string>{"Can't close - Shared resources still in use",
                                                            "Can't close device - Shared resources still in use"}));
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(MainControl<TTabControl>("TC_Tabs")->isVisible()) << "the device stays open";

    run_->Release();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MenuEnabled(); }));
    ExpectIdle();
    consoletest::SaveScreenshot(Main(), "export_released");
    ASSERT_NO_FATAL_FAILURE(CloseDevice());
}

TEST_F(AnalyserExportTest, ALeftoverBlockStillMappedElsewhereIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(OpenSource(R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp" })"));
    // An earlier analyser still maps a smaller block of the same name.
    standin::Run leftover("leftover");
    pid_t holder = 0;
    ASSERT_EQ(trv::SpawnProcess(TRV_STANDIN_ANALYSER, {"qrv", "--leftover", "4096"}, &holder), 0);
    ASSERT_TRUE(standin::WaitFor([&] { return leftover.Reported("ready"); }));

    run_->Env("QRV_STANDIN_DIR", run_->Dir().string());
    run_->Env("QRV_STANDIN_SOURCE", R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp" })");
    Export();
    ASSERT_TRUE(Checked());
    EXPECT_TRUE(run_->Reported("header 10 640 480 8 8")) << run_->Report();
    EXPECT_TRUE(run_->Reported("frames matching 8")) << run_->Report();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MenuEnabled(); }));
    ExpectIdle();

    leftover.Release();
    EXPECT_TRUE(trv::WaitProcess(holder).success());
    EXPECT_TRUE(leftover.Reported("leftover intact")) << leftover.Report();
}

TEST_F(AnalyserExportTest, ASizeChangeWhileGatheringReportsTheFormatAndFreesTheBlock)
{
    // The source turns 800 x 600 for good at a time the test moves the model
    // to while the save worker holds the export's first frame. A budget of one
    // frame leaves no other frame in the ring, so the next frame the worker
    // takes was read after the change, however the threads are scheduled.
    constexpr int64_t kChangeMs = 24 * 3600 * 1000;
    ASSERT_NO_FATAL_FAILURE(OpenSource(R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp", "faults": [
        { "kind": "sizeChange", "at": )" +
                                       std::to_string(kChangeMs) + R"(, "mode": "800x600p60" } ] })"));
    trv::GrabThread& grab = *Core().Grab();
    grab.SetBudgetCallback([] { return int64_t{1}; });
    ASSERT_TRUE(consoletest::PollUntil([&] { return grab.FramesInExistence() == 1; }));

    struct Hold {
        std::mutex lock;
        std::condition_variable released;
        bool release = false;
    };
    auto hold = std::make_shared<Hold>();
    bool holding = false;
    trv::GuiDispatcher* gui = Core().Gui();
    Core().Saver()->SetGatherCallback([this, hold, gui, &holding, first = true](trv::FrameDescriptor& f) mutable {
        const bool more = Main().GatherExportFrame(f);
        if (std::exchange(first, false)) {
            gui->post([&holding] { holding = true; });
            std::unique_lock<std::mutex> guard(hold->lock);
            hold->released.wait(guard, [&] { return hold->release; });
        }
        return more;
    });
    Export();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return holding; }));
    ASSERT_NO_FATAL_FAILURE(AdvanceModelTo(kChangeMs));
    {
        std::lock_guard<std::mutex> guard(hold->lock);
        hold->release = true;
    }
    hold->released.notify_all();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MenuEnabled(); }));
    ExpectFormatChangeReported();
}

TEST_F(AnalyserExportTest, AFirstFrameInAnotherColourSpaceThanAtTheClickIsAFormatChange)
{
    ASSERT_NO_FATAL_FAILURE(
        OpenSource(R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp", "color": "ycbcr444" })"));
    // The first frame the export gathers comes in RGB although the click saw
    // YCbCr (as a frame does that shows the compare's error image): packed
    // as UYVY it would reach the analyser as a wrong picture.
    int gathered = 0;
    trv::SaverThread& saver = *Core().Saver();
    saver.SetGatherCallback([&](trv::FrameDescriptor& frame) {
        const int kept = frame.colorSpace;
        if (++gathered == 1)
            frame.colorSpace = trv::COLOR_SPACE_RGB;
        const bool more = Main().GatherExportFrame(frame);
        frame.colorSpace = kept;
        return more;
    });
    Export();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MenuEnabled(); }));
    saver.SetGatherCallback([this](trv::FrameDescriptor& frame) { return Main().GatherExportFrame(frame); });
    EXPECT_EQ(gathered, 1) << "the export ends at the first frame";
    ExpectFormatChangeReported();
}

TEST_F(AnalyserExportTest, AnAnalyserThatCannotStartIsReported)
{
    // A regular file that is no program.
    const std::string notAProgram = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/QRVL3";
    {
        std::ofstream(notAProgram) << "text\n";
    }
    chmod(notAProgram.c_str(), 0600);
    ASSERT_NO_FATAL_FAILURE(OpenSource(R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp" })", notAProgram));
    Export();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MenuEnabled(); }));
    EXPECT_EQ(
        ui_.takeMessages(),
        (std::vector<std::string>{"Failed to export video frames\r\nCouldn't start Quorvel analyzer application."}));
    ExpectIdle();
}

// Root may remove another user's file under the name, so the console as
// root meets another user's folder there: the error box names it and its
// owner after the system's own text.
TEST_F(AnalyserExportTest, AFolderOfAnotherUserUnderTheNameIsNamedInTheError)
{
    if (!testsupport::IsRoot())
        GTEST_SKIP() << testsupport::kNotRoot;
    if (!g_noPrivateShm.empty())
        GTEST_SKIP() << "plants a folder under the block's fixed name, so only in a /dev/shm of its own: "
                     << g_noPrivateShm;
    const uid_t other = testsupport::OtherUid(0);
    const std::string path = std::string("/dev/shm") + trv::console::kExportBlockName;
    ASSERT_EQ(testsupport::AsUser(other, [&] { return mkdir(path.c_str(), 0777) == 0 ? 0 : 1; }), 0);
    ASSERT_NO_FATAL_FAILURE(OpenSource(R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp" })"));
    Export();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MenuEnabled(); }));
    EXPECT_EQ(ui_.takeMessages(),
              (std::vector<std::string>{"Failed to export video frames\r\nSystem error.\r\n\r\nshared object " + path +
                                        " is a folder of " + trv::ipc::DescribeUser(other) +
                                        "; remove it (its owner or root can)."}));
    EXPECT_FALSE(Held());
    EXPECT_EQ(run_->Args(), "") << "no analyser started";
    rmdir(path.c_str());
}

TEST_F(AnalyserExportTest, TheAnalyserIsFoundInTheSettingsTheMachineOrByTheOperator)
{
    ASSERT_NO_FATAL_FAILURE(
        OpenSource(R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp" })", "/nonexistent/QRVL3"));
    const std::string question =
        "The Quorvel analyzer software location is not defined or was not found\nWould you like to locate it now?";
    auto exported = [&] {
        if (!Checked())
            return false;
        const bool ok = run_->Reported("frames matching 8") && consoletest::WaitUntil([&] { return MenuEnabled(); });
        EXPECT_TRUE(ok) << run_->Report();
        std::filesystem::remove(run_->Dir() / "report");
        return ok;
    };

    // Not found anywhere and Cancel: nothing starts.
    ui_.boxes.Script(trv::RecordingUiPrompts::YesCancelAnswer{false});
    Export();
    ASSERT_EQ(ui_.takePrompts().size(), 1u);
    ExpectIdle();

    // The operator locates it: the choice is kept in the settings.
    ui_.boxes.Script(trv::RecordingUiPrompts::YesCancelAnswer{true});
    ui_.boxes.Script(trv::RecordingUiPrompts::FileAnswer{trv::FileChoice{TRV_STANDIN_ANALYSER, 1}});
    Export();
    const std::vector<consoletest::ScriptedPrompts::Prompt> asked = ui_.takePrompts();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, question);
    EXPECT_EQ(asked[1].text, "Locate Quorvel Analyzer software");
    ASSERT_TRUE(exported());
    EXPECT_EQ(Autoconfig::ReadProgramString("QRVL_Executable", ""), TRV_STANDIN_ANALYSER);

    // The installation's value serves when the setting names nothing; it is not copied to the settings.
    Autoconfig::WriteProgramString("QRVL_Executable", "/nonexistent/QRVL3");
    machine_->setValue("QRVL_Executable", TRV_STANDIN_ANALYSER);
    machine_->sync();
    Export();
    ASSERT_TRUE(exported());
    EXPECT_EQ(Autoconfig::ReadProgramString("QRVL_Executable", ""), "/nonexistent/QRVL3");
}

}  // namespace
