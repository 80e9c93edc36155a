#include "engine/core/Worker.h"

#include <utility>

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

}  // namespace trv
