#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/clock/Sleeper.h"

namespace sim {

enum class ClockMode { Realtime, Fast, Manual };

// The model's time. The model owns no threads: every block computes its state
// from this clock when the library touches it.
//  - Realtime reads the process clock (trv::Now), so a test that installs a
//    trv::ManualTime also drives a realtime bench.
//  - Fast is real time plus a fixed step at every reading: waits on the card
//    end as soon as the library looks again, and the library's own sleeps
//    still count.
//  - Manual moves only by advance(), or follows an attached trv::Clock (e.g.
//    the trv::ManualTime the test installed as sleeper, so every library
//    sleep advances model time at once).
class SimClock {
public:
    static std::shared_ptr<SimClock> realtime();
    static std::shared_ptr<SimClock> fast(std::chrono::nanoseconds step = std::chrono::microseconds(50));
    static std::shared_ptr<SimClock> manual(trv::Clock* follow = nullptr);

    ClockMode mode() const { return mode_; }
    int64_t nowNs();
    void advance(std::chrono::nanoseconds by) { offsetNs_.fetch_add(by.count()); }

private:
    SimClock(ClockMode mode, int64_t step, trv::Clock* follow) : mode_(mode), stepNs_(step), follow_(follow) {}

    ClockMode mode_;
    int64_t stepNs_;
    trv::Clock* follow_;
    std::atomic<int64_t> offsetNs_{0};
    int64_t originNs_ = 0;
};

}  // namespace sim
