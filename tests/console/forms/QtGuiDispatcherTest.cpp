// The engine's calls into the GUI thread under Qt: closures run from the
// event loop, in order, and a GUI thread that waits for a worker keeps
// answering it, with timers still running.
#include <atomic>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "console/forms/QtGuiDispatcher.h"
#include "tests/console/support/ConsoleTestSupport.h"

namespace {

using trv::console::QtGuiDispatcher;

TEST(QtGuiDispatcher, PostedAndWaitedClosuresRunInTheGuiThreadInOrder)
{
    QtGuiDispatcher gui;
    EXPECT_TRUE(gui.isGuiThread());
    const std::thread::id guiId = std::this_thread::get_id();
    std::vector<int> order;
    bool done = false;
    std::thread worker([&] {
        EXPECT_FALSE(gui.isGuiThread());
        gui.post([&] { order.push_back(1); });
        gui.invokeSync([&] {
            EXPECT_EQ(std::this_thread::get_id(), guiId);
            order.push_back(2);
        });
        EXPECT_THROW(gui.invokeSync([] { throw std::runtime_error("from the GUI"); }), std::runtime_error);
        gui.post([&] { done = true; });
    });
    EXPECT_TRUE(consoletest::WaitUntil([&] { return done; }));
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(QtGuiDispatcher, WaitingInTheGuiThreadServesWorkersAndTimers)
{
    QtGuiDispatcher gui;
    constexpr int kThreads = 4, kCalls = 300;
    std::atomic<int> served{0}, finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i)
                gui.invokeSync([&] { ++served; });
            ++finished;
        });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    gui.ServeUntil([&] { return finished == kThreads && ticks > 0; });
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(served, kThreads * kCalls);
    EXPECT_GT(ticks, 0);
}

}  // namespace
