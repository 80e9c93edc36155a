#include "updater/stapl/BusyLoop.h"

#include "platform/clock/Sleeper.h"

namespace trv::stapl {
namespace {

class Real final : public BusyLoop {
public:
    void spin(uint64_t iterations) override
    {
        volatile uint64_t n = iterations;
        while (n > 0)
            n = n - 1;
    }
    uint32_t tickMs() override { return trv::TickCountMs(); }
};

BusyLoop* g_loop = nullptr;

}  // namespace

BusyLoop& RealBusyLoop()
{
    static Real real;
    return real;
}

BusyLoop* SetBusyLoop(BusyLoop* loop) noexcept
{
    BusyLoop* previous = g_loop;
    g_loop = loop;
    return previous;
}

BusyLoop& CurrentBusyLoop() noexcept
{
    return g_loop ? *g_loop : RealBusyLoop();
}

int CalibrateDelay(BusyLoop& loop)
{
    constexpr uint64_t kBlock = 10000;
    // A real millisecond tick moves long before these limits; a clock that
    // stands still (a test's manual time) must not hang the updater.
    constexpr uint64_t kMaxPolls = 5'000'000;
    constexpr uint64_t kMaxBlocks = 200'000;
    constexpr int kStillClockLoops = 100'000;
    uint64_t sum = 0;
    for (int round = 0; round < 10; ++round) {
        uint32_t start = loop.tickMs();
        uint64_t polls = 0;
        while (loop.tickMs() == start) {
            if (++polls == kMaxPolls)
                return kStillClockLoops;
        }
        start = loop.tickMs();
        uint64_t blocks = 0;
        uint32_t now;
        do {
            loop.spin(kBlock);
            if (++blocks == kMaxBlocks)
                return kStillClockLoops;
            now = loop.tickMs();
        } while (now == start);
        sum += blocks * kBlock / (now - start);
    }
    const uint64_t perMs = sum / 10;
    return perMs > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(perMs);
}

}  // namespace trv::stapl
