#include "platform/sync/AutoResetEvent.h"
#include "platform/sync/RecursiveMutex.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using trv::AutoResetEvent;
using trv::WaitResult;

TEST(AutoResetEvent, OneSignalReleasesOneWaitAndResets)
{
    AutoResetEvent event;
    EXPECT_EQ(event.wait(0), WaitResult::Timeout);
    event.set();
    event.set();  // signals do not add up
    EXPECT_TRUE(event.isSet());
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_FALSE(event.isSet());
    EXPECT_EQ(event.wait(1), WaitResult::Timeout);
}

TEST(AutoResetEvent, SignalFromAnotherThreadWakesAWaiterWithoutLimit)
{
    AutoResetEvent event;
    auto waiter = std::async(std::launch::async, [&] { return event.wait(-1); });
    event.set();
    EXPECT_EQ(waiter.get(), WaitResult::Signalled);
}

TEST(AutoResetEvent, InterruptWakesWaitersWithoutConsumingASignal)
{
    AutoResetEvent event;
    auto waiter = std::async(std::launch::async, [&] { return event.wait(-1); });
    // Interrupts before the waiter arrives would be missed; repeat until seen.
    while (waiter.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        event.interrupt();
    EXPECT_EQ(waiter.get(), WaitResult::Interrupted);
    EXPECT_FALSE(event.isSet());
}

TEST(AutoResetEvent, WaitForAllNeedsEverySignalWithinTheLimit)
{
    AutoResetEvent a, b;
    a.set();
    EXPECT_FALSE(trv::WaitForAll({&a, &b}, 1));
    a.set();
    b.set();
    EXPECT_TRUE(trv::WaitForAll({&a, &b}, 1000));
    EXPECT_FALSE(a.isSet());
    EXPECT_FALSE(b.isSet());
}

// A spinning wait behaves as a sleeping one: it takes the signal that comes
// during the spin or after it, sees interrupts, and keeps to its limit when
// the spin asked for is longer.
TEST(AutoResetEvent, SpinningWaitSeesSignalsAndInterruptsAndKeepsItsLimit)
{
    AutoResetEvent event;
    event.set();
    EXPECT_EQ(event.wait(-1, 1000), WaitResult::Signalled);
    EXPECT_FALSE(event.isSet());

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.wait(2, 10'000'000), WaitResult::Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    for (int spinUs : {0, 20, 100'000}) {
        auto waiter = std::async(std::launch::async, [&] { return event.wait(-1, spinUs); });
        event.set();
        EXPECT_EQ(waiter.get(), WaitResult::Signalled) << spinUs;
        auto interrupted = std::async(std::launch::async, [&] { return event.wait(-1, spinUs); });
        while (interrupted.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            event.interrupt();
        EXPECT_EQ(interrupted.get(), WaitResult::Interrupted) << spinUs;
        EXPECT_FALSE(event.isSet());
    }
}

TEST(AutoResetEvent, SpinningWaitForAllConsumesEverySignalOnce)
{
    AutoResetEvent a, b;
    a.set();
    std::vector<bool> seen;
    EXPECT_FALSE(trv::WaitForAll({&a, &b}, 2, &seen, 10'000'000));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    auto late = std::async(std::launch::async, [&] {
        a.set();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        b.set();
    });
    EXPECT_TRUE(trv::WaitForAll({&a, &b}, -1, &seen, 100));
    late.get();
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(a.isSet());
    EXPECT_FALSE(b.isSet());
}

TEST(RecursiveMutex, OwnerTakesItAgainOthersTimeOut)
{
    trv::RecursiveMutex mutex;
    ASSERT_TRUE(mutex.lockFor(0));
    ASSERT_TRUE(mutex.lockFor(-1));
    bool other = true;
    std::thread([&] { other = mutex.lockFor(5); }).join();
    EXPECT_FALSE(other);
    mutex.unlock();
    mutex.unlock();
    std::thread([&] {
        other = mutex.lockFor(0);
        if (other)
            mutex.unlock();
    }).join();
    EXPECT_TRUE(other);
}
