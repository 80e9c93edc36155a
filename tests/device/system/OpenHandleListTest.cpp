#include "device/core/EException.h"
#include "device/system/SystemManager.h"
#include "device/system/testing/FakeDeviceModel.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace trv::dev {

namespace {

// One call on a handle as the API makes it: counted in flight.
int UseHandle(SystemManager& m, void* handle)
{
    try {
        OpenHandleList::Use use = m.Handles().Acquire(handle);
        SourceConnection* c = use.Source()->Connection();
        if (!c)
            return ERR_DEVICE_NOT_OPEN;
        int value = 0;
        return c->GetProperty(fake::Connection::kProperty, 4, &value);
    } catch (const EException& e) {
        return e.code;
    }
}

}  // namespace

TEST(OpenHandleList, ConcurrentOpensUsesAndReleasesNeverReachAClosedConnection)
{
    // An HDMI/DVI card: input 0 has three sources, shared by the threads.
    fake::Factory factory({{3, "KS00F001"}});
    SystemManager m(factory);
    std::atomic<void*> published{nullptr};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> threads;

    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const int source = t % 3;
            for (int i = 0; i < 300; ++i) {
                void* handle = nullptr;
                int opened = m.OpenSource(0, 0, source, &handle);
                if (opened < 1) {
                    ++unexpected;
                    continue;
                }
                published = handle;
                for (int k = 0; k < 3; ++k)
                    if (UseHandle(m, handle) != 0)
                        ++unexpected;
                int left = m.ReleaseSource(&handle);
                if (left < 0 || handle != nullptr)
                    ++unexpected;
            }
        });
    }
    // Callers that hold no reference: their calls either run on a live
    // connection or get -4, never anything else.
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                void* handle = published.load();
                if (!handle)
                    continue;
                int r = UseHandle(m, handle);
                if (r != 0 && r != ERR_INVALID_HANDLE)
                    ++unexpected;
            }
        });
    }
    for (auto& th : threads)
        th.join();

    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_EQ(factory.counters.callsOnDeadConnection.load(), 0);
    EXPECT_EQ(factory.counters.liveConnections.load(), 0);
    EXPECT_EQ(m.Handles().Size(), 0u);
}

TEST(OpenHandleList, AReleaseWaitsForTheCallInFlight)
{
    fake::Factory factory({{4, "DP00F001"}});
    SystemManager m(factory);
    void* handle = nullptr;
    ASSERT_EQ(m.OpenSource(0, 0, 0, &handle), 1);

    std::atomic<bool> released{false};
    std::thread releaser;
    {
        OpenHandleList::Use use = m.Handles().Acquire(handle);
        releaser = std::thread([&] {
            void* h = handle;
            EXPECT_EQ(m.ReleaseSource(&h), 0);
            released = true;
        });
        // The release cannot finish while this call is in flight.
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(released.load());
        EXPECT_NE(use.Source()->Connection(), nullptr);
    }
    releaser.join();
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(m.Handles().Contains(handle));
}

}  // namespace trv::dev
