#include "platform/clock/Sleeper.h"

#include <thread>

namespace trv {
namespace {

std::atomic<Sleeper*> g_sleeper{nullptr};
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Sleeper* SetSleeper(Sleeper* sleeper) noexcept
{
    return g_sleeper.exchange(sleeper);
}
Clock* SetClock(Clock* clock) noexcept
{
    return g_clock.exchange(clock);
}

void SleepMs(int ms)
{
    if (ms < 0)
        ms = 0;
    if (Sleeper* s = g_sleeper.load())
        s->sleepFor(std::chrono::milliseconds(ms));
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::chrono::steady_clock::time_point Now()
{
    if (Clock* c = g_clock.load())
        return c->now();
    return std::chrono::steady_clock::now();
}

uint32_t TickCountMs()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}

}  // namespace trv
