#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace trv {

// The lock a worker holds during each step and a pausing thread holds between
// Pause and Resume. Behaves like an unnamed OS mutex: recursive per thread,
// waits with a limit, handed to waiters in arrival order (a worker that loops
// back for it at once never starves a pausing thread), and an unlock by a
// thread that does not own it changes nothing.
class PauseMutex {
public:
    PauseMutex() = default;
    PauseMutex(const PauseMutex&) = delete;
    PauseMutex& operator=(const PauseMutex&) = delete;

    bool LockFor(std::chrono::milliseconds max);
    // Returns false when the calling thread did not own the mutex.
    bool Unlock();
    bool OwnedByCaller() const;
    // True while another thread waits for it.
    bool Contended() const;

private:
    struct Waiter {
        std::thread::id thread;
        bool granted = false;
    };

    mutable std::mutex lock_;
    std::condition_variable handedOver_;
    std::thread::id owner_{};
    int depth_ = 0;
    std::deque<Waiter*> waiters_;
};

}  // namespace trv
