#pragma once
#include <atomic>
#include <thread>

#include <QObject>

#include "engine/core/GuiDispatcher.h"
#include "engine/core/GuiTaskQueue.h"

namespace trv::console {

// The engine's way into the GUI thread under Qt: queued closures run from the
// Qt event loop. Create it in the GUI thread.
class QtGuiDispatcher final : public QObject, public GuiDispatcher {
    Q_OBJECT
public:
    QtGuiDispatcher();
    // Releases callers still waiting with an error; queued closures are dropped.
    ~QtGuiDispatcher() override;

    bool isGuiThread() const override;
    void invokeSync(std::function<void()> fn) override;
    void post(std::function<void()> fn) override;
    int processPending() override;
    // Keeps serving queued closures, and with them Qt's timers and paints (no
    // user input), until done() holds: a GUI thread waiting for a worker still
    // answers the worker's calls and keeps the windows alive.
    void ServeUntil(const std::function<bool()>& done) override;

private:
    void Wake();

    const std::thread::id guiThread_;
    std::atomic<bool> wakeQueued_{false};
    GuiTaskQueue queue_;
};

}  // namespace trv::console
