#include "engine/core/ManualGuiDispatcher.h"

#include <stdexcept>
#include <utility>

namespace trv {

ManualGuiDispatcher::ManualGuiDispatcher() : guiThread_(std::this_thread::get_id()) {}

ManualGuiDispatcher::~ManualGuiDispatcher()
{
    queue_.close();
}

bool ManualGuiDispatcher::isGuiThread() const
{
    return guiThread_.load() == std::this_thread::get_id();
}

void ManualGuiDispatcher::invokeSync(std::function<void()> fn)
{
    if (isGuiThread())
        fn();
    else
        queue_.runAndWait(std::move(fn));
}

void ManualGuiDispatcher::post(std::function<void()> fn)
{
    queue_.post(std::move(fn));
}

int ManualGuiDispatcher::processPending()
{
    if (!isGuiThread())
        throw std::logic_error("processPending called outside the GUI thread");
    return queue_.runPending();
}

void ManualGuiDispatcher::serveUntil(const std::function<bool()>& done)
{
    for (;;) {
        processPending();
        if (done())
            return;
        queue_.waitForTask(std::chrono::milliseconds(1));
    }
}

void ManualGuiDispatcher::adoptCurrentThread() noexcept
{
    guiThread_.store(std::this_thread::get_id());
}

bool ManualGuiDispatcher::waitForPending(std::chrono::milliseconds max)
{
    return queue_.waitForTask(max);
}

std::size_t ManualGuiDispatcher::pendingCount() const
{
    return queue_.size();
}

}  // namespace trv
