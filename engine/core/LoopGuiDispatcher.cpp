#include "engine/core/LoopGuiDispatcher.h"

#include <chrono>
#include <stdexcept>
#include <utility>

namespace trv {

LoopGuiDispatcher::LoopGuiDispatcher() : thread_([this] { Loop(); }) {}

LoopGuiDispatcher::~LoopGuiDispatcher()
{
    stopping_.store(true);
    queue_.Post(nullptr);  // wakes the loop
    thread_.join();
    queue_.Close();
}

void LoopGuiDispatcher::Loop()
{
    loopThread_.store(std::this_thread::get_id());
    while (!stopping_.load()) {
        queue_.WaitForTask(std::chrono::milliseconds(100));
        queue_.RunPending();
    }
    queue_.RunPending();
}

bool LoopGuiDispatcher::isGuiThread() const
{
    return loopThread_.load() == std::this_thread::get_id();
}

void LoopGuiDispatcher::invokeSync(std::function<void()> fn)
{
    if (isGuiThread())
        fn();
    else
        queue_.RunAndWait(std::move(fn));
}

void LoopGuiDispatcher::post(std::function<void()> fn)
{
    queue_.Post(std::move(fn));
}

int LoopGuiDispatcher::processPending()
{
    if (!isGuiThread())
        throw std::logic_error("processPending called outside the GUI thread");
    return queue_.RunPending();
}

void LoopGuiDispatcher::ServeUntil(const std::function<bool()>& done)
{
    for (;;) {
        processPending();
        if (done())
            return;
        queue_.WaitForTask(std::chrono::milliseconds(1));
    }
}

}  // namespace trv
