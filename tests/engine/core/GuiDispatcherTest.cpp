#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/GenericThread.h"
#include "engine/core/LoopGuiDispatcher.h"
#include "engine/testing/ManualGuiDispatcher.h"
#include "tests/support/SafetyNet.h"

namespace trv {
namespace {

using namespace std::chrono_literals;

TEST(ManualGuiDispatcher, RunsClosuresOnlyWhenPumpedAndReturnsTheirErrors)
{
    ManualGuiDispatcher gui;
    EXPECT_TRUE(gui.isGuiThread());
    int posted = 0;
    gui.post([&] { ++posted; });
    EXPECT_EQ(posted, 0);

    std::atomic<bool> workerOnGui{true};
    std::string error;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        workerOnGui = gui.isGuiThread();
        try {
            gui.invokeSync([] { throw std::runtime_error("from GUI"); });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        done = true;
    });
    gui.ServeUntil([&] { return done.load(); });
    worker.join();
    EXPECT_FALSE(workerOnGui.load());
    EXPECT_EQ(error, "from GUI");
    EXPECT_EQ(posted, 1);

    int inline_ = 0;
    gui.invokeSync([&] { ++inline_; });  // already in the GUI thread
    EXPECT_EQ(inline_, 1);
}

// A closure that waits for a worker serves the queue meanwhile; the worker's
// own call queued behind that closure must be answered by it, or both wait
// for each other for ever.
TEST(ManualGuiDispatcher, AClosureServingTheQueueRunsTheCallsQueuedBehindIt)
{
    ManualGuiDispatcher gui;
    std::atomic<bool> answered{false};
    bool served = false;
    gui.post([&] {
        const auto limit = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
        gui.ServeUntil([&] { return answered.load() || std::chrono::steady_clock::now() > limit; });
        served = answered.load();
    });
    std::thread worker([&] { gui.invokeSync([&] { answered = true; }); });
    ASSERT_TRUE(gui.WaitForPending(testsupport::kSafetyNet));
    while (gui.PendingCount() < 2)
        std::this_thread::yield();
    gui.processPending();
    worker.join();
    EXPECT_TRUE(served);
}

TEST(ManualGuiDispatcher, ClosingReleasesWaitingCallers)
{
    std::string error;
    std::thread worker;
    {
        ManualGuiDispatcher gui;
        worker = std::thread([&] {
            try {
                gui.invokeSync([] {});
            } catch (const std::logic_error& e) {
                error = e.what();
            }
        });
        ASSERT_TRUE(gui.WaitForPending(testsupport::kSafetyNet));
    }
    worker.join();
    EXPECT_EQ(error, "GUI dispatcher is closed");
}

TEST(LoopGuiDispatcher, RunsWorkerCallbacksOnItsOwnThread)
{
    LoopGuiDispatcher gui;
    EXPECT_FALSE(gui.isGuiThread());
    std::atomic<int> onGui{0};
    std::atomic<int> calls{0};
    GenericThreadParams p;
    p.step = [](int32_t iteration, int32_t) { return iteration < 4; };
    p.afterStep = [&] {
        ++calls;
        onGui += gui.isGuiThread() ? 1 : 0;
    };
    GenericThread t("Conversion", p, false, &gui);
    t.WaitFor();  // not the GUI thread: a plain wait
    EXPECT_EQ(calls.load(), 5);
    EXPECT_EQ(onGui.load(), 5);

    std::atomic<bool> posted{false};
    gui.post([&] { posted = true; });
    gui.invokeSync([] {});  // queued after the post, so the post has run
    EXPECT_TRUE(posted.load());
}

}  // namespace
}  // namespace trv
