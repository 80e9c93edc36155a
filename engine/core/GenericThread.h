#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/PauseMutex.h"
#include "engine/core/StateListener.h"

namespace trv {

class GuiDispatcher;
class UiPrompts;

// What an owner fills to create its worker.
struct GenericThreadParams {
    int32_t sleepMs = 0;            // pause after each step; 0 for none
    bool freeOnTerminate = false;   // the thread object deletes itself when its body ends
    bool oneShotAfterStep = false;  // the after-step callback is cleared once it has run
    int32_t stepParam = 0;
    // (iteration, step parameter) -> false ends the loop.
    std::function<bool(int32_t, int32_t)> step;
    // These run in the GUI thread; any may be empty.
    std::function<void()> end;
    std::function<void()> afterStep;
    std::function<void()> exit;
};

// Limits of the pause protocol: the worker's wait for its pause mutex before
// each step (and after a state notification), a pausing thread's wait, and
// how long an owner's stop waits for the body to end before it gives up on it.
struct GenericThreadTimeouts {
    std::chrono::milliseconds stepWait{10000};
    std::chrono::milliseconds pause{5000};
    std::chrono::milliseconds stop{5000};
};

// The engine's one worker thread: runs its owner's step in a loop under a
// pause mutex, runs its callbacks in the GUI thread and keeps a 64-bit state
// word whose changes reach listeners in the GUI thread.
class GenericThread final {
public:
    // gui and prompts default to the process-wide ones; a GUI dispatcher must exist.
    GenericThread(std::string name, GenericThreadParams params, bool createSuspended, GuiDispatcher* gui = nullptr,
                  UiPrompts* prompts = nullptr);
    // Terminates a running body and waits for it.
    ~GenericThread();
    GenericThread(const GenericThread&) = delete;
    GenericThread& operator=(const GenericThread&) = delete;

    // Starts a thread created suspended; nothing when it has started already.
    void Start();
    void Terminate() noexcept;
    bool Terminated() const noexcept;
    // Waits for the body to end. In the GUI thread it keeps serving the
    // worker's GUI calls meanwhile. Returns at once for a thread never started.
    void WaitFor();
    // The same within a limit; false when the body still runs then.
    bool WaitFor(std::chrono::milliseconds limit);
    bool Finished() const;
    // Gives up on a body that does not end: the thread is left to run on its
    // own and stops for good at its next call on this object (a state
    // notification, the end of its step), so it never reaches the GUI or the
    // owner's callbacks again. The owner must leave this object and whatever
    // the step uses alive (leak them) and never pause it again.
    void Abandon() noexcept;
    bool Abandoned() const noexcept { return abandoned_.load(); }
    // True once an abandoned body has stopped for good.
    bool Parked() const noexcept { return parked_.load(); }

    // Holds the worker between two steps until Resume; throws when the worker
    // does not come round within the pause time-out: std::runtime_error with
    // the "Thread stuck" text, the first time in one step. A further pause
    // while that same step still runs does not wait again and throws the text
    // as ReportedError (UiPrompts.h), which is not shown a second time.
    void Pause();
    void Resume();
    // For a step that waits on others: true while a Pause waits for the step
    // to end, so the step can give up and let it through.
    bool PauseRequested() const { return pause_.Contended(); }

    void SetState(uint64_t mask, uint64_t value);
    uint64_t State() const;
    void AddStateListener(StateCallback callback, void* data, uint64_t mask);
    void RemoveStateListener(StateCallback callback, void* data);

    void SetPulseMask(uint64_t mask);
    // The owner's step may schedule a GUI call for the end of the current step.
    void SetAfterStep(std::function<void()> callback);
    void SetTraceText(std::string text);
    std::string TraceText() const;

    const std::string& Name() const noexcept { return name_; }
    int32_t Iteration() const noexcept { return iteration_.load(); }
    bool Halted() const noexcept { return halted_.load(); }

    void SetTimeouts(GenericThreadTimeouts timeouts);
    GenericThreadTimeouts Timeouts() const;
    // Limits for threads created afterwards; returns the previous ones.
    static GenericThreadTimeouts SetDefaultTimeouts(GenericThreadTimeouts timeouts);
    // Called by every worker before each step with its name; a test holds a
    // worker inside its step by blocking here. Process-wide; empty for none.
    static void SetStepHook(std::function<void(const std::string& name)> hook);

    // Dialogs of a failed or halted worker; run in the GUI thread.
    void ReportUnexpectedExit();
    void ReportHaltTimeout();

private:
    void Execute();
    void RunLoop();
    // The abandoned body stops here for good.
    [[noreturn]] void Park();
    void ParkIfAbandoned();
    void Notify(uint64_t changed, uint64_t reported);
    bool IsRegistered(StateCallback callback, void* data) const;
    // Every GUI call of the body goes through here, so an abandoned body
    // never reaches a GUI dispatcher that may be gone.
    void ToGui(const std::function<void()>& fn);
    void RunInGui(const std::function<void()>& fn) noexcept;
    bool AskTerminate(const std::string& text);

    const std::string name_;
    GenericThreadParams params_;
    GuiDispatcher* gui_;
    UiPrompts* prompts_;

    std::atomic<int32_t> iteration_{0};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> halted_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<bool> parked_{false};
    // Steps ended so far, and their count when a pause last timed out: while
    // both agree the worker is still in the step found stuck.
    std::atomic<uint64_t> stepsEnded_{0};
    std::atomic<uint64_t> stuckAt_{UINT64_MAX};
    std::atomic<int> inGui_{0};  // the body is on its way into a GUI call

    mutable std::mutex stateLock_;
    uint64_t previous_ = 0;
    uint64_t state_ = 0;
    uint64_t changed_ = 0;
    uint64_t pulseMask_ = 0;
    std::vector<StateListener> listeners_;

    mutable std::mutex callbackLock_;  // after-step callback, trace text, time-outs
    std::string traceText_;
    GenericThreadTimeouts timeouts_;

    PauseMutex pause_;
    mutable std::mutex runLock_;
    std::condition_variable finishedCv_;
    bool bodyRunning_ = false;  // the pause mutex counts only while the body runs
    bool started_ = false;
    bool finished_ = false;
    std::atomic<std::thread::id> workerId_{};

    std::mutex joinLock_;
    std::thread thread_;
};

}  // namespace trv
