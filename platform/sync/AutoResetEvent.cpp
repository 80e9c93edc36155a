#include "platform/sync/AutoResetEvent.h"

#include <chrono>

namespace trv {

void AutoResetEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void AutoResetEvent::interrupt()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++interrupts_;
    }
    cv_.notify_all();
}

bool AutoResetEvent::isSet() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return signalled_;
}

WaitResult AutoResetEvent::wait(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const unsigned seen = interrupts_;
    auto ready = [&] { return signalled_ || interrupts_ != seen; };
    if (milliseconds < 0)
        cv_.wait(lock, ready);
    else if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
        return WaitResult::Timeout;
    if (signalled_) {
        signalled_ = false;
        return WaitResult::Signalled;
    }
    return WaitResult::Interrupted;
}

bool WaitForAll(const std::vector<AutoResetEvent*>& events, int milliseconds, std::vector<bool>* seen)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    if (seen)
        seen->assign(events.size(), false);
    for (size_t i = 0; i < events.size(); ++i) {
        AutoResetEvent* event = events[i];
        for (;;) {
            int left = -1;
            if (milliseconds >= 0) {
                auto rest =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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
