/*
 * Exercises GenericThread's worker lifecycle. A step callback runs repeatedly on a worker thread
 * until it returns false. After that, the afterStep, end and exit callbacks, state listeners and
 * failure prompts must reach the test thread, which acts as the GUI thread through a
 * ManualGuiDispatcher. Most tests take their params from the fixture, whose end and exit callbacks
 * write into an EventLog that tags each entry with the thread it ran on. The tests then compare
 * the event order, the iteration count and the prompts recorded by RecordingUiPrompts. StuckStep
 * and StepGate hold a step until released, which drives the Pause, halt, stuck-step and abandon
 * paths. Death tests check that the process still exits normally while a worker is inside its step
 * or a self-freeing thread is finishing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GenericThread.h"
#include "engine/core/UiPrompts.h"
#include "engine/core/Worker.h"
#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"

namespace trv {
namespace {

using namespace std::chrono_literals;

// Expected dialog text when the body ends through an exception or failure; the thread name inside
// it matches the "Saver" threads built below.
const std::string kUnexpected =
    "A worker thread ('Saver') has exited unexpectedly due to an unrecoverable error\r"
    "If you have unsaved work, you might still be able to save it ... \r\n\r\nTerminate program now?";
// Expected dialog text when a paused worker gives up waiting for its pause mutex.
const std::string kHalted =
    "A worker thread ('Saver') was halted but not resumed within allowed timeout. Thread forcibly terminated.\r"
    "If you have unsaved work, you might still be able to save it ... \r\n\r\nTerminate program now?";

// Events in order, each tagged with whether it ran in the GUI thread.
class EventLog {
public:
    explicit EventLog(GuiDispatcher& gui) : gui_(gui) {}
    void add(const std::string& what)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Both the worker and the GUI thread call add, so the lock keeps the order; the tag comes
        // from the dispatcher at the moment of the call.
        events_.push_back(what + (gui_.isGuiThread() ? "@gui" : "@worker"));
    }
    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

private:
    GuiDispatcher& gui_;
    // Mutable so the const events() can still lock while copying.
    mutable std::mutex lock_;
    std::vector<std::string> events_;
};

class LifecycleTest : public ::testing::Test {
protected:
    // Gives fresh params whose end and exit log themselves; tests that build GenericThreadParams
    // directly log nothing for end or exit.
    GenericThreadParams params()
    {
        GenericThreadParams p;
        p.end = [this] { log.add("end"); };
        p.exit = [this] { log.add("exit"); };
        return p;
    }

    // Declared before log so that log's reference to gui is bound to an already constructed
    // dispatcher.
    ManualGuiDispatcher gui;
    RecordingUiPrompts prompts;
    EventLog log{gui};
};

TEST_F(LifecycleTest, StepReturningFalseRunsAfterStepThenEndThenExitInGuiThread)
{
    GenericThreadParams p = params();
    p.stepParam = 7;
    p.step = [this](int32_t iteration, int32_t param) {
        log.add("step" + std::to_string(iteration) + "/" + std::to_string(param));
        return false;
    };
    p.afterStep = [this] { log.add("after"); };
    // With false the thread starts at once; the tests that pass true call Start themselves.
    GenericThread t("Saver", p, false, &gui, &prompts);
    t.WaitFor();
    // The step sees iteration 0 and stepParam 7 on the worker, and the other three callbacks
    // follow on the GUI thread, all seen by the time WaitFor returns.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"step0/7@worker", "after@gui", "end@gui", "exit@gui"}));
    // One step call finished (it returned false), so the count is 1.
    EXPECT_EQ(t.Iteration(), 1);
    EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(LifecycleTest, OneShotAfterStepRunsOnceAndCanBeRescheduledByTheStep)
{
    GenericThreadParams p = params();
    // With oneShotAfterStep, afterStep runs after one step and is then cleared, so "first" appears
    // once although steps 0 to 2 return true.
    p.oneShotAfterStep = true;
    GenericThread* self = nullptr;
    p.step = [&](int32_t iteration, int32_t) {
        if (iteration == 2)
            self->SetAfterStep([this] { log.add("again"); });
        return iteration < 3;
    };
    p.afterStep = [this] { log.add("first"); };
    GenericThread t("Saver", p, true, &gui, &prompts);
    // Set before Start, which is why the thread was created suspended; the step dereferences self.
    self = &t;
    t.Start();
    t.WaitFor();
    EXPECT_EQ(log.events(), (std::vector<std::string>{"first@gui", "again@gui", "end@gui", "exit@gui"}));
    // Steps 0 to 3 ran and step 3 returned false, so the count is 4.
    EXPECT_EQ(t.Iteration(), 4);
}

TEST_F(LifecycleTest, StepThatThrowsSkipsEndReportsAndRunsExit)
{
    GenericThreadParams p = params();
    p.step = [](int32_t, int32_t) -> bool { throw std::runtime_error("boom"); };
    // Answer yes to the dialog, which should turn into one terminate request.
    prompts.SetAnswer(true);
    GenericThread t("Saver", p, false, &gui, &prompts);
    t.WaitFor();
    // A throwing step skips end, but exit still runs on the GUI thread.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"exit@gui"}));
    auto shown = prompts.Prompts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kUnexpected);
    EXPECT_TRUE(shown[0].yesNo);
    EXPECT_EQ(shown[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompts.TerminateRequests(), 1);
    // The step that threw is not counted as a finished iteration.
    EXPECT_EQ(t.Iteration(), 0);
}

TEST_F(LifecycleTest, EndCallbackThatThrowsIsReportedAndExitStillRuns)
{
    GenericThreadParams p = params();
    // Returning false at once leads straight to end, which then throws.
    p.step = [](int32_t, int32_t) { return false; };
    p.end = [this] {
        log.add("end");
        throw std::runtime_error("form gone");
    };
    GenericThread t("Saver", p, false, &gui, &prompts);
    t.WaitFor();
    EXPECT_EQ(log.events(), (std::vector<std::string>{"end@gui", "exit@gui"}));
    ASSERT_EQ(prompts.Prompts().size(), 1u);
    EXPECT_EQ(prompts.Prompts()[0].text, kUnexpected);
}

TEST_F(LifecycleTest, AnsweringNoKeepsTheProgram)
{
    GenericThreadParams p = params();
    // An exception that is not a std::exception is reported the same way.
    p.step = [](int32_t, int32_t) -> bool { throw 42; };
    GenericThread t("Saver", p, false, &gui, &prompts);
    t.WaitFor();
    EXPECT_EQ(prompts.Prompts().size(), 1u);
    // No answer was set, and the zero terminate requests show the prompt was not taken as yes.
    EXPECT_EQ(prompts.TerminateRequests(), 0);
}

TEST_F(LifecycleTest, WorkerPausedTooLongHaltsWithEndAndDialog)
{
    GenericThreadParams p = params();
    std::atomic<int> steps{0};
    p.step = [&](int32_t, int32_t) {
        ++steps;
        std::this_thread::sleep_for(1ms);
        return true;
    };
    GenericThread t("Saver", p, true, &gui, &prompts);
    // The worker may wait 50ms for its pause mutex before it halts itself.
    t.SetTimeouts({50ms, 5000ms});
    t.Start();
    // Waits until the body is running so that Pause takes the mutex while the worker loops.
    while (steps.load() == 0)
        std::this_thread::sleep_for(1ms);
    // The worker blocks on the mutex held by Pause, gives up after 50ms, runs end and exit, and
    // shows kHalted.
    t.Pause();
    t.WaitFor();  // the worker gives up waiting for its pause mutex
    // Resume on a halted thread is still accepted.
    t.Resume();
    EXPECT_TRUE(t.Halted());
    EXPECT_EQ(log.events(), (std::vector<std::string>{"end@gui", "exit@gui"}));
    auto shown = prompts.Prompts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kHalted);
}

// A step that blocks until release and lets the test wait until the worker is inside it, so a
// Pause cannot reach the worker between steps.
class StuckStep {
public:
    bool step(GenericThread& t, const std::string& trace)
    {
        // Set before blocking so that a failing Pause can include this text in its message.
        t.SetTraceText(trace);
        std::unique_lock<std::mutex> guard(lock_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait(guard, [this] { return released_; });
        return false;
    }
    void waitInside()
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return inside_; });
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool released_ = false;
};

TEST_F(LifecycleTest, PauseOfAStuckWorkerRaisesTheExactMessage)
{
    struct Case {
        std::string trace;
        std::string message;
    };
    // An empty trace gives the bare message, and a non-empty one is appended on an extra line
    // after a fixed request.
    const Case cases[] = {
        {"", "Failed to pause thread ('Grab') - Thread stuck."},
        {"Grab Thread #0007",
         "Failed to pause thread ('Grab') - Thread stuck.\nIf you see this message, please send the following "
         "line to Marovek\nGrab Thread #0007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        StuckStep stuck;
        GenericThread* self = nullptr;
        GenericThreadParams p;
        p.step = [&](int32_t, int32_t) { return stuck.step(*self, c.trace); };
        GenericThread t("Grab", p, true, &gui, &prompts);
        self = &t;
        // Pause waits only 30ms for the worker to reach its pause point.
        t.SetTimeouts({10000ms, 30ms});
        t.Start();
        stuck.waitInside();
        try {
            // The step never returns while held, so Pause must throw after 30ms.
            t.Pause();
            ADD_FAILURE() << "Pause returned";
            // Only reached if Pause wrongly returned; keeps pauses and resumes balanced.
            t.Resume();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // Releases and joins before stuck and t leave scope, because the step refers to both.
        stuck.release();
        t.WaitFor();
    }
    // A stuck pause surfaces as an exception to the caller, not as a dialog.
    EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(LifecycleTest, PauseAndResumeOutsideTheBodyDoNothing)
{
    GenericThreadParams p = params();
    p.step = [](int32_t, int32_t) { return false; };
    GenericThread t("Saver", p, true, &gui, &prompts);
    // Before Start and after the body has ended, Pause and Resume do nothing, and an extra Resume
    // is tolerated.
    t.Pause();  // not started: no mutex yet
    t.Resume();
    t.Resume();
    t.Start();
    t.WaitFor();
    t.Pause();  // ended: no mutex any more
    t.Resume();
    EXPECT_EQ(log.events(), (std::vector<std::string>{"end@gui", "exit@gui"}));
}

TEST_F(LifecycleTest, PauseRightAfterStartHoldsTheWorker)
{
    std::atomic<int> steps{0};
    GenericThreadParams p;
    p.step = [&](int32_t, int32_t) {
        ++steps;
        return true;
    };
    GenericThread t("Saver", p, true, &gui, &prompts);
    t.Start();
    // Pause right after Start must hold the worker; the count then stays put for 20ms.
    t.Pause();
    const int held = steps.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(steps.load(), held);
    t.Resume();
    // The step always returns true, so only Terminate ends the loop before WaitFor.
    t.Terminate();
    t.WaitFor();
}

TEST_F(LifecycleTest, PauseHoldsTheWorkerBetweenStepsAndNests)
{
    std::atomic<int> steps{0};
    GenericThreadParams p;
    p.step = [&](int32_t, int32_t) {
        ++steps;
        std::this_thread::sleep_for(1ms);
        return true;
    };
    GenericThread t("Saver", p, false, &gui, &prompts);
    while (steps.load() == 0)
        std::this_thread::sleep_for(1ms);
    // Pauses nest: after two Pauses, one Resume still leaves the worker held and the second
    // releases it.
    t.Pause();
    t.Pause();
    const int held = steps.load();
    t.Resume();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(steps.load(), held);  // still paused once
    t.Resume();
    while (steps.load() == held)
        std::this_thread::sleep_for(1ms);
    t.Terminate();
    t.WaitFor();
    EXPECT_FALSE(t.Halted());
}

// Listener that only counts its calls in the int passed as data.
void Count(void* data, const std::string&, uint64_t, uint64_t)
{
    ++*static_cast<int*>(data);
}

// Counts listener calls and how many of them ran off the GUI thread.
struct ThreadCheck {
    GuiDispatcher* gui;
    int calls = 0;
    int outsideGui = 0;
};

void CheckThread(void* data, const std::string&, uint64_t, uint64_t)
{
    auto* check = static_cast<ThreadCheck*>(data);
    ++check->calls;
    if (!check->gui->isGuiThread())
        ++check->outsideGui;
}

// A worker that waits for the GUI thread inside SetState must not block a GUI
// thread that pauses it, sets its state or registers listeners meanwhile.
TEST_F(LifecycleTest, GuiThreadCanPauseAndSetStateWhileWorkerWaitsForIt)
{
    // The worker's SetState waits for the GUI thread to deliver its notification, which the test
    // does not serve until Resume and WaitFor.
    int calls = 0;
    int otherCalls = 0;
    ThreadCheck check{&gui};
    std::atomic<bool> stateSet{false};
    GenericThread* self = nullptr;
    GenericThreadParams p;
    p.step = [&](int32_t, int32_t) {
        self->SetState(0, 0x1);
        stateSet = true;
        return false;
    };
    GenericThread t("Compare", p, true, &gui, &prompts);
    self = &t;
    t.AddStateListener(&Count, &calls, ~uint64_t{0});
    t.AddStateListener(&CheckThread, &check, 0x1);
    t.Start();
    // Returns once the worker's notification is queued, so the worker is now waiting inside
    // SetState.
    ASSERT_TRUE(gui.WaitForPending(10s));
    t.Pause();  // the worker gave its pause mutex up for the notification
    // A change made on the GUI thread notifies inline: Count fires, while CheckThread, masked to
    // 0x1, ignores bit 0x2.
    t.SetState(0, 0x2);
    // A listener added now still receives the worker's pending change once it is delivered.
    t.AddStateListener(&Count, &otherCalls, ~uint64_t{0});
    EXPECT_FALSE(stateSet.load());
    EXPECT_EQ(calls, 1);  // the GUI thread's own change, inline
    t.Resume();
    t.WaitFor();
    EXPECT_TRUE(stateSet.load());
    // Count saw the inline 0x2 change and the worker's 0x1 change; CheckThread saw only 0x1, on
    // the GUI thread, and the word ends as 0x1 | 0x2 = 0x3.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(check.calls, 1);
    EXPECT_EQ(check.outsideGui, 0);
    EXPECT_EQ(t.State(), 0x3u);
}

TEST_F(LifecycleTest, WorkerThatCannotRegainItsMutexAfterNotificationFails)
{
    int calls = 0;
    GenericThread* self = nullptr;
    GenericThreadParams p = params();
    p.step = [&](int32_t, int32_t) {
        self->SetState(0, 0x1);
        return false;
    };
    GenericThread t("Saver", p, true, &gui, &prompts);
    self = &t;
    // A 30ms limit for regaining the pause mutex after the notification.
    t.SetTimeouts({30ms, 5000ms});
    t.AddStateListener(&Count, &calls, ~uint64_t{0});
    t.Start();
    ASSERT_TRUE(gui.WaitForPending(10s));
    // Held across the notification, so the worker cannot take its mutex back and fails as an
    // unexpected error: end is skipped and exit runs.
    t.Pause();
    t.WaitFor();
    t.Resume();
    // The notification itself was delivered once, while WaitFor served the GUI queue.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.events(), (std::vector<std::string>{"exit@gui"}));
    ASSERT_EQ(prompts.Prompts().size(), 1u);
    EXPECT_EQ(prompts.Prompts()[0].text, kUnexpected);
}

// Holds every step that passes it while held, as a register read that does
// not return would.
class StepGate {
public:
    void hold()
    {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = true;
        // Clears inside_ so a waitInside after a new hold waits for a fresh step and does not see
        // the previous one.
        inside_ = false;
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = false;
        changed_.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> guard(lock_);
        // When not held, steps pass straight through.
        if (!held_)
            return;
        inside_ = true;
        changed_.notify_all();
        changed_.wait(guard, [this] { return !held_; });
    }
    void waitInside()
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return inside_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false;
    bool inside_ = false;
};

const std::string kStuck = "Failed to pause thread ('Grab') - Thread stuck.";

// The first pause that times out in a step raises the message the GUI shows;
// later pauses while that step still runs do not wait again and raise it as
// already reported (no second box). Once the step returns the worker pauses
// normally, and a new stuck step is reported anew.
TEST_F(LifecycleTest, StuckStepIsReportedOnceAndTheWorkerPausesAgainOnceItReturns)
{
    StepGate gate;
    GenericThreadParams p;
    p.step = [&](int32_t, int32_t) {
        gate.pass();
        return true;
    };
    GenericThread t("Grab", p, true, &gui, &prompts);
    // Halt wait 10s, pause wait 30ms, stop wait 5s.
    t.SetTimeouts({10000ms, 30ms, 5000ms});
    gate.hold();
    t.Start();
    gate.waitInside();

    try {
        // The first time-out on this step throws a plain runtime_error carrying kStuck.
        t.Pause();
        ADD_FAILURE() << "Pause returned";
    } catch (const ReportedError&) {
        ADD_FAILURE() << "the first time-out counts as reported";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), kStuck);
    }
    // A second wait of the full time-out would outlast the safety net.
    t.SetTimeouts({10000ms, 10min, 5000ms});
    // While the same step is still stuck, each further Pause throws ReportedError at once instead
    // of waiting 10 minutes.
    for (int i = 0; i < 2; ++i) {
        try {
            t.Pause();
            ADD_FAILURE() << "Pause returned";
        } catch (const ReportedError& e) {
            EXPECT_EQ(std::string(e.what()), kStuck);
        }
    }

    // Remembers the stuck iteration so the test can tell when the step has returned and the loop
    // moved on.
    const int32_t stuckIn = t.Iteration();
    gate.release();
    gui.ServeUntil([&] { return t.Iteration() > stuckIn; });
    // With the step returned, Pause succeeds normally.
    t.Pause();
    t.Resume();

    // A new hold gives a new stuck step, whose time-out must be a fresh runtime_error again, not
    // ReportedError.
    gate.hold();
    gate.waitInside();
    t.SetTimeouts({10000ms, 30ms, 5000ms});
    EXPECT_THROW(
        {
            try {
                t.Pause();
            } catch (const ReportedError&) {
                ADD_FAILURE() << "a new stuck step is reported again";
                throw;
            }
        },
        std::runtime_error);
    gate.release();
    t.Terminate();
    t.WaitFor();
    EXPECT_FALSE(t.Halted());
    // Neither the stuck pauses nor the Terminate produced a dialog.
    EXPECT_TRUE(prompts.Prompts().empty());
}

class TestWorker final : public Worker {
public:
    TestWorker(StepCallback step, GuiDispatcher* gui, UiPrompts* prompts)
        : Worker("Grab", std::move(step), gui, prompts)
    {
    }
    // Stops the thread while the derived object is still whole.
    ~TestWorker() override { StopThread(); }
};

// A stop waits a bounded time for a step that does not return, then gives
// the worker up: once the step returns the body stops for good without
// reaching the GUI (its state change, end and exit calls are dropped), and a
// pause fails at once instead of waiting.
TEST_F(LifecycleTest, WorkerThatDoesNotStopInTimeIsAbandonedAndNeverReachesTheGui)
{
    StepGate gate;
    int calls = 0;
    GenericThread* self = nullptr;
    auto worker = std::make_unique<TestWorker>(
        [&](int32_t, int32_t) {
            gate.pass();
            self->SetState(0, 0x1);
            return true;
        },
        &gui, &prompts);
    self = worker->Thread();
    // Stop waits only 30ms; the 10-minute pause wait shows that the Pause below fails without
    // waiting.
    self->SetTimeouts({10000ms, 10min, 30ms});
    self->AddStateListener(&Count, &calls, ~uint64_t{0});
    gate.hold();
    worker->Start();
    gate.waitInside();

    // The step is held past 30ms, so the stop gives up and marks the worker abandoned.
    EXPECT_FALSE(worker->StopThreadWithin());
    EXPECT_TRUE(worker->Abandoned());
    EXPECT_THROW(self->Pause(), std::runtime_error);

    gate.release();
    // After release the step's SetState and the body's end and exit must never be queued; the body
    // only parks.
    gui.ServeUntil([&] { return self->Parked(); });
    EXPECT_EQ(gui.processPending(), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.events().empty());
    EXPECT_TRUE(prompts.Prompts().empty());
    // Ownership goes to KeepUntilExit instead of ending with the test's scope.
    KeepUntilExit(std::move(worker));
}

// A process whose worker never leaves its step still ends normally once the
// stop has given the worker up: no wait without end, no abort.
TEST(AbandonedWorkerDeathTest, TheProcessEndsWithTheWorkerStillInItsStep)
{
    // The threadsafe style re-executes the test binary, so the child starts without the parent's
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 3 if the stop unexpectedly succeeded, and with 0 plus "given up" on
    // stderr when it gives up normally.
    EXPECT_EXIT(
        {
            auto gui = std::make_unique<ManualGuiDispatcher>();
            auto prompts = std::make_unique<RecordingUiPrompts>();
            auto gate = std::make_shared<StepGate>();
            KeepUntilExit(gate);
            gate->hold();
            auto worker = std::make_unique<TestWorker>(
                [gate](int32_t, int32_t) {
                    // Held for good: this worker never leaves its step, which is why the gate is
                    // shared and kept until exit.
                    gate->pass();
                    return true;
                },
                gui.get(), prompts.get());
            worker->Thread()->SetTimeouts({10000ms, 30ms, 30ms});
            worker->Start();
            gate->waitInside();
            if (worker->StopThreadWithin())
                std::exit(3);
            KeepUntilExit(std::move(worker));
            gui.reset();
            std::fputs("given up\n", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "given up");
}

TEST_F(LifecycleTest, ListenersAreDroppedWhenTheBodyEnds)
{
    int calls = 0;
    GenericThreadParams p;
    p.step = [](int32_t, int32_t) { return false; };
    GenericThread t("Saver", p, true, &gui, &prompts);
    t.AddStateListener(&Count, &calls, ~uint64_t{0});
    t.Start();
    t.WaitFor();
    // After the body ended no listener is called, yet the value is still stored.
    t.SetState(0, 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t.State(), 1u);
}

TEST_F(LifecycleTest, SelfFreeingThreadRunsItsExitCallbackLast)
{
    std::atomic<bool> exited{false};
    GenericThreadParams p;
    p.freeOnTerminate = true;
    // Steps 0 and 1 continue and step 2 ends the loop.
    p.step = [](int32_t iteration, int32_t) { return iteration < 2; };
    p.end = [this] { log.add("end"); };
    p.exit = [&] {
        log.add("exit");
        exited = true;
    };
    // Never deleted here: with freeOnTerminate the thread frees itself.
    new GenericThread("TRVCoreInit", p, false, &gui, &prompts);
    gui.ServeUntil([&] { return exited.load(); });
    // The body may still be deleting itself: the dispatcher's end waits for
    // it to leave the GUI queue, nothing else of the test is touched.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"end@gui", "exit@gui"}));
}

TEST_F(LifecycleTest, DestroyingARunningWorkerStopsIt)
{
    std::atomic<int> steps{0};
    {
        GenericThreadParams p = params();
        // One millisecond between steps; afterStep counts steps on the GUI thread while ServeUntil
        // serves it.
        p.sleepMs = 1;
        p.afterStep = [&] { ++steps; };
        p.step = [](int32_t, int32_t) { return true; };
        GenericThread t("Saver", p, false, &gui, &prompts);
        gui.ServeUntil([&] { return steps.load() >= 3; });
    }
    // Leaving the block destroys the running thread, which still runs end and exit on the GUI
    // thread.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"end@gui", "exit@gui"}));
}

// Says so on stderr once the thread that holds it has freed its
// thread-local data, a while after its body ended.
struct LastThreadLocal {
    ~LastThreadLocal()
    {
        // The delay makes the message come well after the body's end, so the matcher sees it only
        // if the process waited for the thread.
        std::this_thread::sleep_for(100ms);
        std::fputs("thread ended\n", stderr);
    }
};

// A process that ends right after a self-freeing thread's exit call-back (a
// console closed just after its device rescan) ends after that thread: its
// thread-local data, the GUI library's among it, is not left half freed.
TEST(SelfFreeingThreadDeathTest, TheProcessEndsOnlyAfterTheThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ManualGuiDispatcher gui;
            RecordingUiPrompts prompts;
            std::atomic<bool> exited{false};
            GenericThreadParams p;
            p.freeOnTerminate = true;
            p.step = [](int32_t, int32_t) {
                // Built on the worker by the first step call, so it is destroyed when that thread
                // frees its thread-local data.
                static thread_local LastThreadLocal last;
                (void)last;
                return false;
            };
            p.exit = [&] { exited = true; };
            new GenericThread("_RescanDevs", p, false, &gui, &prompts);
            gui.ServeUntil([&] { return exited.load(); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "thread ended");
}

TEST(GenericThreadSetup, NeedsADispatcher)
{
    // Clears any default dispatcher for this scope, so the constructor without a dispatcher
    // argument has none and throws logic_error.
    ScopedGuiDispatcher none(nullptr);
    EXPECT_THROW(GenericThread("Grab", GenericThreadParams{}, true), std::logic_error);
}

}  // namespace
}  // namespace trv
