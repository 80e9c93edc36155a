// A worker that cannot pause in time, on the whole console: it is reported
// once, the console goes on, and the program still ends normally. The worker
// is held inside its step by the thread framework's step hook, as a register
// read or a file open that does not return would hold it.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSaverThread.h"
#include "engine/core/GenericThread.h"
#include "engine/core/Worker.h"
#include "engine/grab/GrabThread.h"
#include "tests/console/shell/ShellFixture.h"

namespace {

using namespace shelltest;
using namespace std::chrono_literals;

const std::string kGrabStuck = "Failed to pause thread ('Grab') - Thread stuck.";

// Holds the named worker at the start of its steps while held.
class StepHold {
public:
    static std::shared_ptr<StepHold> Install(const std::string& worker)
    {
        auto hold = std::make_shared<StepHold>();
        trv::GenericThread::SetStepHook([hold, worker](const std::string& name) {
            if (name == worker)
                hold->Pass();
        });
        return hold;
    }
    static void Uninstall() { trv::GenericThread::SetStepHook(nullptr); }

    void Hold()
    {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = false;
        changed_.notify_all();
    }
    bool Inside()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return inside_;
    }
    void Pass()
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (!held_)
            return;
        inside_ = true;
        changed_.wait(guard, [this] { return !held_; });
        inside_ = false;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false;
    bool inside_ = false;
};

// The named shared objects of this test's namespace.
std::set<std::string> IpcObjects()
{
    const char* ns = std::getenv("TRV_IPC_NAMESPACE");
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        const std::string name = entry.path().filename().string();
        if (ns && *ns && name.rfind(ns, 0) == 0)
            names.insert(name);
    }
    return names;
}

class StuckWorkerTest : public ShellFixture {
protected:
    void TearDown() override
    {
        StepHold::Uninstall();
        ShellFixture::TearDown();
    }

    void SetLimits(trv::GenericThread& thread, std::chrono::milliseconds pause, std::chrono::milliseconds stop)
    {
        trv::GenericThreadTimeouts limits = thread.Timeouts();
        limits.pause = pause;
        limits.stop = stop;
        thread.SetTimeouts(limits);
    }
};

// Close pauses the grab worker to unbind it. Held in its step, the worker
// makes the first Close fail with the message and the second fail without a
// second box; once the step returns, Close works.
TEST_F(StuckWorkerTest, AStuckGrabWorkerIsReportedOnceAndTheConsoleGoesOnOnceItReturns)
{
    UseBench("");
    StartToList();
    Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
    const trv::GenericThreadTimeouts usual = Core().Grab()->Thread()->Timeouts();
    SetLimits(*Core().Grab()->Thread(), 200ms, 5000ms);
    auto hold = StepHold::Install("Grab");
    hold->Hold();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return hold->Inside(); }));

    trv::GenericThread& grab = *Core().Grab()->Thread();
    const int32_t stuckIn = grab.Iteration();
    Click(MainControl<QPushButton>("BTN_Close"));
    Click(MainControl<QPushButton>("BTN_Close"));
    const std::vector<std::string> shown = ui_.takeMessages();
    ASSERT_EQ(shown.size(), 1u);
    // The worker's trace line may follow.
    EXPECT_EQ(shown[0].substr(0, kGrabStuck.size()), kGrabStuck);
    EXPECT_TRUE(MainControl<TTabControl>("TC_Tabs")->isVisible()) << "the device is still open";

    hold->Release();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return grab.Iteration() > stuckIn; }));
    // The worker steps again: the short limit that found it stuck would now
    // bet on how fast a step ends on a loaded machine.
    grab.SetTimeouts(usual);
    CloseDevice();
    EXPECT_EQ(Core().SelectedDevice(), nullptr);
    EXPECT_TRUE(ui_.takeMessages().empty());
}

// File > Exit with a worker still held in its step: the shutdown gives the
// worker up after its stop time-out and the process ends with status 0. The
// device library goes, and its shared objects with it, unless the worker may
// still be inside a call of it: the grab worker when its step never returns.
TEST_F(StuckWorkerTest, ExitWithAWorkerStuckInItsStepEndsNormally)
{
    struct Case {
        const char* worker;
        bool clickCloseFirst;   // a GUI action meets the stuck worker first
        bool returnsAfterStop;  // the step returns once the stop gave up on it
        const char* outcome;
    };
    const Case cases[] = {
        {"Grab", true, false, "boxes 1, library kept"},
        {"Grab", false, true, "boxes 0, library released, objects left 0"},
        {"AudioSaver", false, false, "boxes 0, library released, objects left 0"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worker);
        EXPECT_EXIT(
            {
                UseBench("");
                const std::set<std::string> before = IpcObjects();
                StartToList();
                Open(DeviceOfType(DEVICE_TYPE_HDMI_DVI), 0);
                trv::TRVCore& core = Core();
                trv::GenericThread& thread = std::string(c.worker) == "Grab"
                                                 ? *core.Grab()->Thread()
                                                 : *static_cast<trv::Worker*>(core.AudioSaver())->Thread();
                SetLimits(thread, 200ms, c.returnsAfterStop ? 2000ms : 200ms);
                auto hold = StepHold::Install(c.worker);
                hold->Hold();
                if (!consoletest::WaitUntil([&] { return hold->Inside(); }))
                    std::_Exit(3);
                if (c.clickCloseFirst)
                    Click(MainControl<QPushButton>("BTN_Close"));
                std::thread release;
                if (c.returnsAfterStop)
                    release = std::thread([hold, &thread] {
                        while (!thread.Abandoned())
                            std::this_thread::sleep_for(1ms);
                        hold->Release();
                    });
                MainControl<QAction>("Exit1")->trigger();
                app_->Shutdown();
                if (release.joinable())
                    release.join();
                std::set<std::string> left;
                std::error_code ignored;
                for (const std::string& name : IpcObjects())
                    if (!before.count(name)) {
                        left.insert(name);
                        // Those of a library kept for a worker still inside it
                        // would meet the next test.
                        std::filesystem::remove("/dev/shm/" + name, ignored);
                    }
                int type = 0;
                const bool released = TRVAPI_Device_Enum(0, &type) == ERR_INIT_FAILED;
                std::fprintf(stderr, "boxes %zu, library %s", ui_.takeMessages().size(),
                             released ? "released" : "kept");
                if (released)
                    std::fprintf(stderr, ", objects left %zu", left.size());
                std::fputs("\n", stderr);
                // Without the test's own teardown of the GUI library, whose
                // font cache would count as a leak.
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), c.outcome);
    }
}

}  // namespace
