#include "engine/core/UiThread.h"

#include "engine/core/GenericThread.h"

namespace trv {
namespace {

GenericThreadParams Params(std::function<bool()> step, std::function<void()> end, std::function<void()> exit,
                           bool freeOnTerminate)
{
    GenericThreadParams params;
    params.freeOnTerminate = freeOnTerminate;
    params.sleepMs = 0;
    params.step = [step = std::move(step)](int32_t, int32_t) { return step(); };
    params.end = std::move(end);
    params.exit = std::move(exit);
    return params;
}

}  // namespace

UiThread::UiThread(std::string name, std::function<bool()> step, std::function<void()> end, std::function<void()> exit)
    : thread_(std::make_unique<GenericThread>(std::move(name),
                                              Params(std::move(step), std::move(end), std::move(exit), false), false))
{
}

UiThread::~UiThread() = default;

void UiThread::WaitFor()
{
    thread_->WaitFor();
}

void UiThread::StartDetached(std::string name, std::function<bool()> step, std::function<void()> end,
                             std::function<void()> exit)
{
    // Deletes itself when its body ends.
    new GenericThread(std::move(name), Params(std::move(step), std::move(end), std::move(exit), true), false);
}

}  // namespace trv
