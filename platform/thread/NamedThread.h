#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace trv {

// A thread that is created suspended, carries a name the debugger and `ps`
// show (cut to 15 characters), and keeps a stop flag its body polls.
// The owner must call stop() and join() (or let the destructor do both)
// before anything the body uses goes away.
class NamedThread {
public:
    explicit NamedThread(std::string name);
    virtual ~NamedThread();
    NamedThread(const NamedThread&) = delete;
    NamedThread& operator=(const NamedThread&) = delete;

    // Starts the body on a new thread; a second call does nothing.
    void start(std::function<void()> body);
    // Asks the body to end; it sees stopRequested() at its next check.
    void requestStop() { stop_.store(true); }
    bool stopRequested() const { return stop_.load(); }
    // Waits for the body to end; safe to call more than once and from the
    // thread itself (then it does not wait).
    void join();
    bool started() const { return thread_.joinable(); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Names the calling thread (at most 15 characters are kept).
void SetCurrentThreadName(const std::string& name);

// Waits at most limitMs until no thread of this process carries the name.
// A library's worker threads that its owner has waited for may still be
// undoing their per-thread data: a process that ends meanwhile cuts them off
// halfway, which leak checkers report as memory lost. False when some are
// still there at the limit.
bool WaitForThreadsNamed(const std::string& name, int limitMs);

}  // namespace trv
