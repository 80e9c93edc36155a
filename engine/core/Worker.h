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

}  // namespace trv
