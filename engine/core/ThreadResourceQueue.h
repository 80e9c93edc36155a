#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace trv {

// The hand-over queue between two workers of a ring. It lends items, never
// owns them: owners empty it before destroying it. Consumers block on the item
// count instead of polling, and wake as soon as an item arrives.
template <class T>
class ThreadResourceQueue {
public:
    ThreadResourceQueue() = default;
    ThreadResourceQueue(const ThreadResourceQueue&) = delete;
    ThreadResourceQueue& operator=(const ThreadResourceQueue&) = delete;

    int Count() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return static_cast<int>(items_.size());
    }

    // The oldest item, or nullptr when none came within timeoutMs.
    T* Pop(int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (!available_.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                 [this] { return !items_.empty(); }))
            return nullptr;
        return Take();
    }

    T* PopWait()
    {
        std::unique_lock<std::mutex> guard(lock_);
        available_.wait(guard, [this] { return !items_.empty(); });
        return Take();
    }

    void Push(T* item)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            items_.push_back(item);
        }
        available_.notify_one();
    }

private:
    T* Take()
    {
        T* item = items_.front();
        items_.pop_front();
        return item;
    }

    mutable std::mutex lock_;
    std::condition_variable available_;
    std::deque<T*> items_;
};

}  // namespace trv
