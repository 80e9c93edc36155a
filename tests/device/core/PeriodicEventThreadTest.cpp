#include "device/core/PeriodicEventThread.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace trv::dev {

TEST(PeriodicEventThread, KeepsCallingAMethodThatRaisesEveryPeriod)
{
    std::atomic<int> calls{0};
    {
        PeriodicEventThread thread(10, [&] {
            ++calls;
            throw std::runtime_error("poll failed");
        });
        thread.Start();
        while (calls < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The thread is stopped before the counters go away.
    }
    EXPECT_GE(calls.load(), 5);
}

TEST(PeriodicEventThread, AManualTestClockNeitherSpinsNorMovesForward)
{
    // The poll waits in wall-clock time: a test's manual clock stays where
    // the test put it however long the thread runs.
    trv::ManualTime time;
    trv::ScopedTime scoped(&time, &time);
    std::atomic<int> calls{0};
    {
        PeriodicEventThread thread(5, [&] { ++calls; });
        thread.Start();
        while (calls < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(time.elapsed().count(), 0);
}

TEST(PeriodicEventThread, AnEmptyMethodIsAllowedAndNothingRunsBeforeStart)
{
    trv::ManualTime time;
    trv::ScopedTime scoped(&time, &time);
    {
        PeriodicEventThread idle(100, nullptr);
        idle.Start();
    }
    {
        PeriodicEventThread notStarted(100, [] { FAIL() << "called without start"; });
    }
    SUCCEED();
}

}  // namespace trv::dev
