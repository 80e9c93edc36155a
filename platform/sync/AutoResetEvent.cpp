#include "platform/sync/AutoResetEvent.h"

#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace trv {
namespace {

using Clock = std::chrono::steady_clock;

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// The end of a spin: spinMicroseconds from now, never past the wait's limit.
Clock::time_point SpinEnd(Clock::time_point now, int milliseconds, int spinMicroseconds)
{
    auto spin = std::chrono::microseconds(spinMicroseconds > 0 ? spinMicroseconds : 0);
    if (milliseconds >= 0)
        spin = std::min<std::chrono::microseconds>(spin, std::chrono::milliseconds(milliseconds));
    return now + spin;
}

// Spins until ready() or the end; the clock is read once per few pauses.
template <class Ready>
bool SpinUntil(Clock::time_point end, Ready&& ready)
{
    constexpr int kPausesPerLook = 16;
    while (!ready()) {
        if (Clock::now() >= end)
            return false;
        for (int i = 0; i < kPausesPerLook; ++i)
            CpuRelax();
    }
    return true;
}

}  // namespace

void AutoResetEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_.store(true, std::memory_order_release);
    }
    cv_.notify_one();
}

void AutoResetEvent::interrupt()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        interrupts_.fetch_add(1, std::memory_order_release);
    }
    cv_.notify_all();
}

bool AutoResetEvent::isSet() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return signalled_.load(std::memory_order_relaxed);
}

WaitResult AutoResetEvent::wait(int milliseconds, int spinMicroseconds)
{
    const unsigned seen = interrupts_.load(std::memory_order_acquire);
    auto limit = std::chrono::milliseconds(milliseconds);
    if (spinMicroseconds > 0 && milliseconds != 0) {
        const auto start = Clock::now();
        SpinUntil(SpinEnd(start, milliseconds, spinMicroseconds), [&] { return signalledOrInterruptedSince(seen); });
        if (milliseconds > 0)
            limit -= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [&] { return signalledOrInterruptedSince(seen); };
    if (milliseconds < 0)
        cv_.wait(lock, ready);
    else if (!cv_.wait_for(lock, std::max(limit, std::chrono::milliseconds(0)), ready))
        return WaitResult::Timeout;
    if (signalled_.load(std::memory_order_relaxed)) {
        signalled_.store(false, std::memory_order_relaxed);
        return WaitResult::Signalled;
    }
    return WaitResult::Interrupted;
}

bool WaitForAll(const std::vector<AutoResetEvent*>& events, int milliseconds, std::vector<bool>* seen,
                int spinMicroseconds)
{
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    if (seen)
        seen->assign(events.size(), false);
    // One spin for all: the events are looked at together until each is set
    // or the spin is over; whatever is still missing is then slept for.
    if (spinMicroseconds > 0 && milliseconds != 0)
        SpinUntil(SpinEnd(start, milliseconds, spinMicroseconds), [&] {
            for (AutoResetEvent* event : events)
                if (!event->signalled_.load(std::memory_order_acquire))
                    return false;
            return true;
        });
    for (size_t i = 0; i < events.size(); ++i) {
        AutoResetEvent* event = events[i];
        for (;;) {
            int left = -1;
            if (milliseconds >= 0) {
                auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                left = rest.count() > 0 ? static_cast<int>(rest.count()) : 0;
            }
            WaitResult r = event->wait(left);
            if (r == WaitResult::Signalled) {
                if (seen)
                    (*seen)[i] = true;
                break;
            }
            if (r == WaitResult::Timeout)
                return false;
        }
    }
    return true;
}

}  // namespace trv
