#include "engine/core/Worker.h"

#include <mutex>
#include <utility>
#include <vector>

namespace trv {

Worker::Worker(std::string name, StepCallback step, GuiDispatcher* gui, UiPrompts* prompts, std::function<void()> exit)
{
    GenericThreadParams params;
    params.oneShotAfterStep = true;
    params.step = std::move(step);
    params.exit = std::move(exit);
    thread_ = std::make_unique<GenericThread>(std::move(name), std::move(params), true, gui, prompts);
}

Worker::~Worker()
{
    StopThread();
}

void Worker::Start()
{
    thread_->Start();
}

void Worker::StopThread()
{
    thread_->Terminate();
    thread_->WaitFor();
}

bool Worker::StopThreadWithin()
{
    thread_->Terminate();
    if (thread_->WaitFor(thread_->Timeouts().stop))
        return true;
    thread_->Abandon();
    return false;
}

void KeepUntilExit(std::shared_ptr<void> object)
{
    // Never destroyed: a parked worker may still hold pointers into these.
    static auto* lock = new std::mutex;
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    std::lock_guard<std::mutex> guard(*lock);
    kept->push_back(std::move(object));
}

}  // namespace trv
