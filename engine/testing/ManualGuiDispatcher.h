#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "engine/core/GuiDispatcher.h"
#include "engine/core/GuiTaskQueue.h"

namespace trv {

// A GUI thread that the test drives itself: the constructing thread is the GUI
// thread, and queued closures run only when it calls processPending or
// ServeUntil, so every interleaving is chosen by the test.
class ManualGuiDispatcher final : public GuiDispatcher {
public:
    ManualGuiDispatcher();
    ~ManualGuiDispatcher() override;

    bool isGuiThread() const override;
    void invokeSync(std::function<void()> fn) override;
    void post(std::function<void()> fn) override;
    int processPending() override;
    void ServeUntil(const std::function<bool()>& done) override;

    // Makes the calling thread the GUI thread.
    void AdoptCurrentThread() noexcept;
    // Waits until a closure is queued or max has passed; true when one is.
    bool WaitForPending(std::chrono::milliseconds max);
    std::size_t PendingCount() const;

private:
    std::atomic<std::thread::id> guiThread_;
    GuiTaskQueue queue_;
};

}  // namespace trv
