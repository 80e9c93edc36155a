#pragma once
#include "platform/thread/NamedThread.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

// Calls a method every period (the first call one period after the start),
// e.g. a card's 100 ms timing poll. The method's exceptions are dropped so
// one failing poll never ends the polling. The period is wall-clock time, not
// the injectable sleeper's: a background poll on a test's manual clock would
// otherwise spin and push the test's time forward behind its back.
class PeriodicEventThread {
public:
    PeriodicEventThread(int periodMs, std::function<void()> method, std::string name = "PeriodicEvent");
    // Ends the waiting at once; a call in progress is finished first.
    ~PeriodicEventThread();
    PeriodicEventThread(const PeriodicEventThread&) = delete;
    PeriodicEventThread& operator=(const PeriodicEventThread&) = delete;

    void Start();
    int PeriodMs() const { return periodMs_; }

private:
    void Run();

    std::function<void()> method_;
    int periodMs_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    trv::NamedThread thread_;
};
