#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/clock/Sleeper.h"

namespace trv {

// A manual clock whose sleeps advance time at once: waits in tests cost
// nothing. For tests, benchmarks and fuzz targets only.
class ManualTime final : public Sleeper, public Clock {
public:
    void sleepFor(std::chrono::milliseconds ms) override { advance(ms); }
    std::chrono::steady_clock::time_point now() override
    {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(elapsedNs_.load()));
    }
    void advance(std::chrono::milliseconds ms)
    {
        elapsedNs_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(ms).count());
    }
    std::chrono::milliseconds elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(elapsedNs_.load()));
    }

private:
    std::atomic<int64_t> elapsedNs_{0};
};

}  // namespace trv
