#pragma once
#include <atomic>
#include <thread>

#include "engine/core/GuiDispatcher.h"
#include "engine/core/GuiTaskQueue.h"

namespace trv {

// A GUI thread of its own for runs without a GUI (headless tools, benchmarks):
// it serves queued closures until the dispatcher is destroyed.
class LoopGuiDispatcher final : public GuiDispatcher {
public:
    LoopGuiDispatcher();
    // Runs what is still queued, then ends the loop thread. Must not be called
    // from the loop thread.
    ~LoopGuiDispatcher() override;

    bool isGuiThread() const override;
    void invokeSync(std::function<void()> fn) override;
    void post(std::function<void()> fn) override;
    int processPending() override;
    void ServeUntil(const std::function<bool()>& done) override;

private:
    void Loop();

    GuiTaskQueue queue_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::thread::id> loopThread_{};
    std::thread thread_;
};

}  // namespace trv
