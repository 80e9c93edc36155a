#include "engine/core/GuiTaskQueue.h"

#include <stdexcept>
#include <utility>

namespace trv {

GuiTaskQueue::~GuiTaskQueue()
{
    Close();
}

// Counts a caller inside the queue, so Close() can wait until every caller
// has left before the queue (and the dispatcher that owns it) goes away.
class GuiTaskQueue::CallerScope {
public:
    explicit CallerScope(GuiTaskQueue& queue) : queue_(queue)
    {
        std::lock_guard<std::mutex> guard(queue_.lock_);
        ++queue_.callers_;
    }
    // The wake-up goes out under the lock: once Close() sees no caller left it
    // may destroy the queue, so nothing of it is touched after the unlock.
    ~CallerScope()
    {
        std::lock_guard<std::mutex> guard(queue_.lock_);
        --queue_.callers_;
        queue_.finished_.notify_all();
    }
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

private:
    GuiTaskQueue& queue_;
};

void GuiTaskQueue::Enqueue(Task task)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_)
            throw std::logic_error("GUI dispatcher is closed");
        tasks_.push_back(std::move(task));
    }
    queued_.notify_all();
    if (wakeup_)
        wakeup_();
}

void GuiTaskQueue::SetWakeup(std::function<void()> wakeup)
{
    wakeup_ = std::move(wakeup);
}

void GuiTaskQueue::Post(std::function<void()> fn)
{
    CallerScope inside(*this);
    Enqueue(Task{std::move(fn), nullptr});
}

void GuiTaskQueue::RunAndWait(std::function<void()> fn)
{
    CallerScope inside(*this);
    auto waiter = std::make_shared<Waiter>();
    Enqueue(Task{std::move(fn), waiter});
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> guard(lock_);
        finished_.wait(guard, [&] { return waiter->done; });
        error = std::move(waiter->error);
    }
    if (error)
        std::rethrow_exception(error);
}

// Tasks are taken one at a time, so a task that serves the queue itself (a
// GUI thread waiting for a worker) runs the ones queued behind it too; a
// worker waiting on one of those would otherwise never be answered.
int GuiTaskQueue::RunPending()
{
    std::size_t queued;
    {
        std::lock_guard<std::mutex> guard(lock_);
        queued = tasks_.size();
    }
    int count = 0;
    for (; queued > 0; --queued) {
        Task task;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (tasks_.empty())
                break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        std::exception_ptr error;
        try {
            if (task.fn)
                task.fn();
        } catch (...) {
            // A posted closure has nobody to report to; a waited-for one hands
            // its exception back to the caller, as a synchronised call does.
            error = std::current_exception();
        }
        ++count;
        if (task.waiter) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                task.waiter->error = std::move(error);
                task.waiter->done = true;
            }
            finished_.notify_all();
        }
    }
    return count;
}

bool GuiTaskQueue::WaitForTask(std::chrono::milliseconds max)
{
    std::unique_lock<std::mutex> guard(lock_);
    return queued_.wait_for(guard, max, [&] { return !tasks_.empty() || closed_; }) && !tasks_.empty();
}

std::size_t GuiTaskQueue::Size() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return tasks_.size();
}

void GuiTaskQueue::Close()
{
    std::deque<Task> dropped;
    {
        std::unique_lock<std::mutex> guard(lock_);
        closed_ = true;
        dropped.swap(tasks_);
        for (Task& task : dropped) {
            if (task.waiter) {
                task.waiter->error = std::make_exception_ptr(std::logic_error("GUI dispatcher is closed"));
                task.waiter->done = true;
            }
        }
    }
    queued_.notify_all();
    finished_.notify_all();
    // Callers released above still touch the queue on their way out.
    std::unique_lock<std::mutex> guard(lock_);
    finished_.wait(guard, [&] { return callers_ == 0; });
}

}  // namespace trv
