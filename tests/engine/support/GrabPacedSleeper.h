#pragma once
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock/Sleeper.h"
#include "tests/engine/support/EngineBench.h"

namespace enginetest {

// Model time moves with the grab worker's waits alone (the library's inside
// its calls included): the other threads' waits pass in real time. Otherwise
// they would run the model's clock past a short outage while the grab worker
// is busy with a frame. A test may stop the model's time: the grab worker
// then waits at its next sleep until the time goes on.
class GrabPacedSleeper final : public trv::Sleeper {
public:
    explicit GrabPacedSleeper(PacedTime& time) : time_(time) {}
    void sleepFor(std::chrono::milliseconds ms) override
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        if (std::string(name) != "Grab") {
            std::this_thread::sleep_for(ms);
            return;
        }
        {
            std::unique_lock<std::mutex> hold(lock_);
            goOn_.wait(hold, [this] { return !stopped_; });
        }
        time_.sleepFor(ms);
    }
    void StopTime()
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
    }
    void GoOn()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopped_ = false;
        }
        goOn_.notify_all();
    }

private:
    PacedTime& time_;
    std::mutex lock_;
    std::condition_variable goOn_;
    bool stopped_ = false;
};

}  // namespace enginetest
