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
// each step (and after a state notification), and a pausing thread's wait.
struct GenericThreadTimeouts {
    std::chrono::milliseconds stepWait{10000};
    std::chrono::milliseconds pause{5000};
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
    bool Finished() const;

    // Holds the worker between two steps until Resume; throws when the worker
    // does not come round within the pause time-out.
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
    // Limits for threads created afterwards; returns the previous ones.
    static GenericThreadTimeouts SetDefaultTimeouts(GenericThreadTimeouts timeouts);

    // Dialogs of a failed or halted worker; run in the GUI thread.
    void ReportUnexpectedExit();
    void ReportHaltTimeout();

private:
    void Execute();
    void RunLoop();
    void Notify(uint64_t changed, uint64_t reported);
    bool IsRegistered(StateCallback callback, void* data) const;
    void RunInGui(const std::function<void()>& fn) noexcept;
    bool AskTerminate(const std::string& text);

    const std::string name_;
    GenericThreadParams params_;
    GuiDispatcher* gui_;
    UiPrompts* prompts_;

    std::atomic<int32_t> iteration_{0};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> halted_{false};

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
