#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/GenericThread.h"
#include "engine/core/ScopedPause.h"

namespace trv {

class GuiDispatcher;
class UiPrompts;

// What every worker of the engine shares: its named GenericThread, created
// suspended around the owner's step (one-shot after-step, no sleep), started
// and stopped here. The thread object stays after a stop until the worker
// goes, so a setter called later finds a body that no longer runs and returns
// at once. Setters hold the worker between two steps with a ScopedPause.
class Worker {
public:
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts the thread, which was created suspended.
    void Start();
    // Ends the thread and waits for it; nothing when it has ended.
    void StopThread();
    // Ends the thread, waiting for it at most its stop time-out. False when
    // the body still runs then (a step that never returns): the thread is
    // abandoned, and the owner keeps this worker and whatever its step uses
    // to the end of the process (KeepUntilExit) instead of destroying them.
    bool StopThreadWithin();
    bool Abandoned() const noexcept { return thread_->Abandoned(); }
    GenericThread* Thread() const noexcept { return thread_.get(); }

protected:
    using StepCallback = std::function<bool(int32_t iteration, int32_t parameter)>;
    // exit runs in the GUI thread when the body ends; may be empty.
    Worker(std::string name, StepCallback step, GuiDispatcher* gui, UiPrompts* prompts,
           std::function<void()> exit = {});
    // A derived worker stops the thread in its own destructor first: its
    // step uses the derived members.
    virtual ~Worker();

    std::unique_ptr<GenericThread> thread_;
};

// Keeps an object alive, and reachable, until the process ends: what an
// abandoned worker may still touch is left to it rather than freed under it.
void KeepUntilExit(std::shared_ptr<void> object);

}  // namespace trv
