#pragma once
#include <chrono>
#include <atomic>
#include <cstdint>

namespace trv {

// Every wait on hardware and every long time limit goes through the current
// sleeper and clock, so tests can replace real time with a manual clock
// (platform/clock/testing/ManualTime.h).
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepFor(std::chrono::milliseconds ms) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
};

// Installs a sleeper or clock for the whole process and returns the previous
// one; nullptr restores real time. The caller keeps ownership.
Sleeper* SetSleeper(Sleeper* sleeper) noexcept;
Clock* SetClock(Clock* clock) noexcept;

void SleepMs(int ms);
std::chrono::steady_clock::time_point Now();
// Milliseconds since an arbitrary start, wrapping like a 32-bit tick count.
uint32_t TickCountMs();

// Installs a sleeper and clock for the lifetime of the scope.
class ScopedTime {
public:
    ScopedTime(Sleeper* sleeper, Clock* clock) noexcept : oldSleeper_(SetSleeper(sleeper)), oldClock_(SetClock(clock))
    {
    }
    ~ScopedTime()
    {
        SetSleeper(oldSleeper_);
        SetClock(oldClock_);
    }
    ScopedTime(const ScopedTime&) = delete;
    ScopedTime& operator=(const ScopedTime&) = delete;

private:
    Sleeper* oldSleeper_;
    Clock* oldClock_;
};

}  // namespace trv
