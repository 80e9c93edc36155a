/*
 * Runs GUI closures on a thread the test controls. The constructing thread, or the last caller of
 * AdoptCurrentThread, is the GUI thread, and closures posted from other threads wait in the queue
 * until that thread drains it.
 */
#include "engine/testing/ManualGuiDispatcher.h"

#include <stdexcept>
#include <utility>

namespace trv {

ManualGuiDispatcher::ManualGuiDispatcher() : guiThread_(std::this_thread::get_id()) {}

ManualGuiDispatcher::~ManualGuiDispatcher()
{
    queue_.Close();
}

bool ManualGuiDispatcher::isGuiThread() const
{
    return guiThread_.load() == std::this_thread::get_id();
}

void ManualGuiDispatcher::invokeSync(std::function<void()> fn)
{
    // On the GUI thread the closure runs inline, since waiting on a queue that only this thread
    // drains would never return.
    if (isGuiThread())
        fn();
    else
        queue_.RunAndWait(std::move(fn));
}

void ManualGuiDispatcher::post(std::function<void()> fn)
{
    queue_.Post(std::move(fn));
}

int ManualGuiDispatcher::processPending()
{
    if (!isGuiThread())
        throw std::logic_error("processPending called outside the GUI thread");
    return queue_.RunPending();
}

void ManualGuiDispatcher::ServeUntil(const std::function<bool()>& done)
{
    // Each round drains first, checks done second and then waits at most 1 ms.
    for (;;) {
        processPending();
        if (done())
            return;
        queue_.WaitForTask(std::chrono::milliseconds(1));
    }
}

void ManualGuiDispatcher::AdoptCurrentThread() noexcept
{
    guiThread_.store(std::this_thread::get_id());
}

bool ManualGuiDispatcher::WaitForPending(std::chrono::milliseconds max)
{
    return queue_.WaitForTask(max);
}

std::size_t ManualGuiDispatcher::PendingCount() const
{
    return queue_.Size();
}

}  // namespace trv
