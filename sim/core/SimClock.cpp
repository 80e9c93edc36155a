#include "sim/core/SimClock.h"

namespace sim {
namespace {

int64_t NsOf(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<SimClock> SimClock::realtime()
{
    std::shared_ptr<SimClock> c(new SimClock(ClockMode::Realtime, 0, nullptr));
    c->originNs_ = NsOf(trv::Now());
    return c;
}

std::shared_ptr<SimClock> SimClock::fast(std::chrono::nanoseconds step)
{
    std::shared_ptr<SimClock> c(new SimClock(ClockMode::Fast, step.count() > 0 ? step.count() : 1, nullptr));
    c->originNs_ = NsOf(trv::Now());
    return c;
}

std::shared_ptr<SimClock> SimClock::manual(trv::Clock* follow)
{
    std::shared_ptr<SimClock> c(new SimClock(ClockMode::Manual, 0, follow));
    if (follow)
        c->originNs_ = NsOf(follow->now());
    return c;
}

int64_t SimClock::nowNs()
{
    switch (mode_) {
        case ClockMode::Realtime:
            return NsOf(trv::Now()) - originNs_ + offsetNs_.load();
        case ClockMode::Fast:
            // Real time still passes (the library's own sleeps count), and every
            // look moves time on by a step, so polling ends at once.
            return NsOf(trv::Now()) - originNs_ + offsetNs_.fetch_add(stepNs_) + stepNs_;
        case ClockMode::Manual:
            break;
    }
    int64_t base = follow_ ? NsOf(follow_->now()) - originNs_ : 0;
    return base + offsetNs_.load();
}

}  // namespace sim
