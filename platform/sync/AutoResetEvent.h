#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace trv {

enum class WaitResult { Signalled, Timeout, Interrupted };

// An event that releases one waiter per signal and resets itself, created not
// signalled. interrupt() wakes every waiter without consuming a signal, so a
// thread that waits in slices can be told to look at its stop flag at once.
class AutoResetEvent {
public:
    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void set();
    void interrupt();
    // A negative limit waits without one. A wait with spinMicroseconds first
    // watches the event that long without sleeping, then sleeps as usual: for
    // hand-offs many times a second, where waking a sleeping thread costs
    // more than the gap between two jobs. The spin never outlasts the limit.
    WaitResult wait(int milliseconds, int spinMicroseconds = 0);
    bool isSet() const;

private:
    friend bool WaitForAll(const std::vector<AutoResetEvent*>&, int, std::vector<bool>*, int);
    // Lock-free looks for a spinning waiter; the flags change under mutex_.
    bool signalledOrInterruptedSince(unsigned interrupts) const
    {
        return signalled_.load(std::memory_order_acquire) || interrupts_.load(std::memory_order_acquire) != interrupts;
    }

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> signalled_{false};
    std::atomic<unsigned> interrupts_{0};
};

// Waits until every event has been signalled (each signal is consumed) or the
// shared limit has passed. True when all were signalled in time. When seen is
// given it tells, per event, whether its signal was consumed, so a caller that
// ran out of time knows which events it still has to wait for. A spin (see
// AutoResetEvent::wait) is shared by all the events.
bool WaitForAll(const std::vector<AutoResetEvent*>& events, int milliseconds, std::vector<bool>* seen = nullptr,
                int spinMicroseconds = 0);

}  // namespace trv
