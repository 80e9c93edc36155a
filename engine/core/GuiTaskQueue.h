#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace trv {

// Closures waiting for the GUI thread, posted or waited for by their caller.
// Shared by the dispatcher implementations; the GUI thread drains it.
class GuiTaskQueue {
public:
    GuiTaskQueue() = default;
    ~GuiTaskQueue();
    GuiTaskQueue(const GuiTaskQueue&) = delete;
    GuiTaskQueue& operator=(const GuiTaskQueue&) = delete;

    void Post(std::function<void()> fn);
    // Queues fn and waits until it has run; rethrows its exception. Throws
    // std::logic_error when the queue is closed before fn ran.
    void RunAndWait(std::function<void()> fn);
    // Runs the closures queued before the call, in order; returns how many.
    int RunPending();
    // Waits until a closure is queued or max has passed; true when one is.
    bool WaitForTask(std::chrono::milliseconds max);
    std::size_t Size() const;
    // Refuses new closures; posted ones still queued are dropped and waiting
    // callers are released with an error. Returns once every caller has left.
    // Not to be called from inside a closure or the wakeup.
    void Close();
    // Called in the queuing thread after each closure is queued, so an event
    // loop that sleeps on something else can be woken. Set it before use.
    void SetWakeup(std::function<void()> wakeup);

private:
    struct Waiter {
        bool done = false;
        std::exception_ptr error;
    };
    struct Task {
        std::function<void()> fn;
        std::shared_ptr<Waiter> waiter;
    };

    class CallerScope;
    void Enqueue(Task task);

    mutable std::mutex lock_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Task> tasks_;
    bool closed_ = false;
    int callers_ = 0;
    std::function<void()> wakeup_;
};

}  // namespace trv
