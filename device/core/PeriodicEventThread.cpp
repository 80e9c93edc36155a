#include "device/core/PeriodicEventThread.h"

#include <chrono>

PeriodicEventThread::PeriodicEventThread(int periodMs, std::function<void()> method, std::string name)
    : method_(std::move(method)), periodMs_(periodMs), thread_(std::move(name))
{
}

PeriodicEventThread::~PeriodicEventThread()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        thread_.requestStop();
    }
    stopSignal_.notify_all();
    thread_.join();
}

void PeriodicEventThread::Start()
{
    thread_.start([this] { Run(); });
}

void PeriodicEventThread::Run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(stopMutex_);
            stopSignal_.wait_for(lock, std::chrono::milliseconds(periodMs_),
                                 [this] { return thread_.stopRequested(); });
        }
        // The owner may be tearing down what the method touches.
        if (thread_.stopRequested())
            break;
        if (!method_)
            continue;
        try {
            method_();
        } catch (...) {
        }
    }
}
