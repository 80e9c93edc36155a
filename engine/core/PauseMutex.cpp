#include "engine/core/PauseMutex.h"

#include <algorithm>

namespace trv {

bool PauseMutex::LockFor(std::chrono::milliseconds max)
{
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(lock_);
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return true;
    }
    if (depth_ == 0 && waiters_.empty()) {
        owner_ = self;
        depth_ = 1;
        return true;
    }
    Waiter me{self};
    waiters_.push_back(&me);
    handedOver_.wait_for(guard, max, [&] { return me.granted; });
    if (me.granted)
        return true;
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &me));
    return false;
}

bool PauseMutex::Unlock()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id())
        return false;
    if (--depth_ > 0)
        return true;
    owner_ = std::thread::id();
    if (!waiters_.empty()) {
        Waiter* next = waiters_.front();
        waiters_.pop_front();
        owner_ = next->thread;
        depth_ = 1;
        next->granted = true;
        handedOver_.notify_all();
    }
    return true;
}

bool PauseMutex::OwnedByCaller() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return depth_ > 0 && owner_ == std::this_thread::get_id();
}

bool PauseMutex::Contended() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return !waiters_.empty();
}

}  // namespace trv
