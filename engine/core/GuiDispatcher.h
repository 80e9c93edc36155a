#pragma once
#include <functional>

namespace trv {

// The only way engine code reaches the GUI thread. A worker never touches the
// GUI itself: it runs a closure there (and waits), or posts one.
class GuiDispatcher {
public:
    virtual ~GuiDispatcher() = default;

    virtual bool isGuiThread() const = 0;
    // Runs fn in the GUI thread and waits for it; inline when already there.
    // An exception of fn reaches the caller.
    virtual void invokeSync(std::function<void()> fn) = 0;
    // Queues fn for the GUI thread and returns at once.
    virtual void post(std::function<void()> fn) = 0;
    // GUI thread only: runs the closures queued so far; returns how many ran.
    virtual int processPending() = 0;
    // GUI thread only: keeps serving queued closures until done() holds. A GUI
    // thread that waits for a worker must use this, since the worker may be
    // waiting for the GUI thread at the same time.
    virtual void ServeUntil(const std::function<bool()>& done);
};

// The process-wide dispatcher; returns the previous one. The caller keeps
// ownership.
GuiDispatcher* SetGuiDispatcher(GuiDispatcher* dispatcher) noexcept;
GuiDispatcher* CurrentGuiDispatcher() noexcept;

// Installs a dispatcher for the lifetime of the scope.
class ScopedGuiDispatcher {
public:
    explicit ScopedGuiDispatcher(GuiDispatcher* dispatcher) noexcept : old_(SetGuiDispatcher(dispatcher)) {}
    ~ScopedGuiDispatcher() { SetGuiDispatcher(old_); }
    ScopedGuiDispatcher(const ScopedGuiDispatcher&) = delete;
    ScopedGuiDispatcher& operator=(const ScopedGuiDispatcher&) = delete;

private:
    GuiDispatcher* old_;
};

}  // namespace trv
