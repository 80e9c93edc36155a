// Several threads open, use and release handles through the exported
// functions at once, as the console's grab and GUI threads do.
#include "ApiFixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace trv::dev {

using ApiThreads = ApiOverFakeCards;

TEST_F(ApiThreads, OpenUseAndReleaseFromSeveralThreadsAtOnce)
{
    Build({{3, "KS00F001"}, {4, "DP00F002"}});
    std::atomic<void*> shared{nullptr};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> threads;

    // Owners: each opens a source, captures a few blocks and releases it.
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const int card = t % 2;
            const int source = t % 3;
            for (int i = 0; i < 200; ++i) {
                void* h = nullptr;
                if (TRVAPI_Device_GetSourceHandle(card, 0, source, &h) < 1) {
                    ++unexpected;
                    continue;
                }
                shared = h;
                int value = i;
                if (TRVAPI_Property_Set(h, fake::Connection::kProperty, 4, &value) != 0)
                    ++unexpected;
                char block[32];
                int status = 0;
                TRVAPI_Capture_Start(h);  // another owner of the source may have started it
                int r = TRVAPI_Capture_GetBlock(h, sizeof block, block, &status, nullptr);
                if (r != static_cast<int>(sizeof block) && r != ERR_CAPTURE_NOT_STARTED)
                    ++unexpected;
                TRVAPI_Capture_Stop(h);
                if (TRVAPI_Device_ReleaseSourceHandle(&h) < 0 || h != nullptr)
                    ++unexpected;
            }
        });
    }
    // Users without a reference of their own (the GUI thread reading
    // properties): a live connection or -4, nothing else.
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                void* h = shared.load();
                int value = 0;
                int r = TRVAPI_Property_Get(h, fake::Connection::kProperty, 4, &value);
                if (r != 0 && r != ERR_INVALID_HANDLE)
                    ++unexpected;
            }
        });
    }
    for (auto& th : threads)
        th.join();

    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_EQ(counters().callsOnDeadConnection.load(), 0);
    EXPECT_EQ(counters().liveConnections.load(), 0);
}

}  // namespace trv::dev
