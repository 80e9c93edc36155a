#include "engine/core/LoopGuiDispatcher.h"

#include <chrono>
#include <stdexcept>
#include <utility>

namespace trv {

LoopGuiDispatcher::LoopGuiDispatcher() : thread_([this] { loop(); }) {}

LoopGuiDispatcher::~LoopGuiDispatcher()
{
    stopping_.store(true);
    queue_.post(nullptr);  // wakes the loop
    thread_.join();
    queue_.close();
}

void LoopGuiDispatcher::loop()
{
    loopThread_.store(std::this_thread::get_id());
    while (!stopping_.load()) {
        queue_.waitForTask(std::chrono::milliseconds(100));
        queue_.runPending();
    }
    queue_.runPending();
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
        queue_.runAndWait(std::move(fn));
}

void LoopGuiDispatcher::post(std::function<void()> fn)
{
    queue_.post(std::move(fn));
}

int LoopGuiDispatcher::processPending()
{
    if (!isGuiThread())
        throw std::logic_error("processPending called outside the GUI thread");
    return queue_.runPending();
}

void LoopGuiDispatcher::serveUntil(const std::function<bool()>& done)
{
    for (;;) {
        processPending();
        if (done())
            return;
        queue_.waitForTask(std::chrono::milliseconds(1));
    }
}

}  // namespace trv
