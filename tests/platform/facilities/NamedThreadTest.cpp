#include "platform/thread/NamedThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(NamedThread, RunsOnlyAfterStartUnderItsNameCutTo15Characters)
{
    std::atomic<bool> ran{false};
    std::string seen;
    {
        trv::NamedThread thread("AsyncProcessThread-1");
        EXPECT_FALSE(thread.started());
        thread.start([&] {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            seen = name;
            ran = true;
        });
        thread.join();
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen, "AsyncProcessThr");
}

TEST(NamedThread, DestructorAsksTheBodyToStopAndWaits)
{
    std::atomic<int> loops{0};
    std::atomic<bool> ended{false};
    {
        trv::NamedThread thread("Loop");
        thread.start([&] {
            while (!thread.stopRequested())
                ++loops;
            ended = true;
        });
        while (loops == 0)
            std::this_thread::yield();
    }
    EXPECT_TRUE(ended);
}

// A thread that stays past its owner's wait is waited for by its name, cut
// as the kernel cuts it; the wait ends at its limit while the thread stays.
TEST(NamedThread, AProcessWaitsForThreadsOfANameToLeaveWithinALimit)
{
    // The thread is let go, so what it reads outlives the test.
    static std::atomic<bool> leave{false};
    static std::atomic<bool> named{false};
    std::thread lingering([] {
        trv::SetCurrentThreadName("Lingering pooled worker");
        named = true;
        while (!leave)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!named)
        std::this_thread::yield();
    EXPECT_FALSE(trv::WaitForThreadsNamed("Lingering pooled worker", 50));
    leave = true;
    lingering.detach();
    EXPECT_TRUE(trv::WaitForThreadsNamed("Lingering pooled worker", 10000));
    EXPECT_TRUE(trv::WaitForThreadsNamed("No such thread", 0));
}
