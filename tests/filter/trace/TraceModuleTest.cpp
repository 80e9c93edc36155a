#include "filter/trace/TraceModule.h"

#include "TraceTestNames.h"
#include "filter/trace/DebugTrace.h"
#include "filter/trace/TraceViewer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace trv::filter {
namespace {

using namespace std::chrono_literals;

TEST(TraceModule, StaysOffWithoutAViewer)
{
    trace_module::Attach(UniqueChannel().c_str());
    EXPECT_FALSE(trace_module::Enabled());
    MRV_TRACE(nullptr, "f", "g", "nothing");
    trace_module::Detach();
}

TEST(TraceModule, OneClientForAllInstancesUntilDetached)
{
    const std::string channel = UniqueChannel();
    TraceViewer viewer(channel);
    trace_module::Attach(channel.c_str());
    ASSERT_TRUE(trace_module::Enabled());
    trace_module::Attach(channel.c_str());  // a second instance adds no client
    int object = 0;
    const uint32_t line = __LINE__ + 1;
    MRV_TRACE(&object, "CVCamStream::GetVideoWidth", ".\\Filters", "Get Video Width (=%d)", 800);
    trace_module::Detach();
    EXPECT_FALSE(trace_module::Enabled());
    MRV_TRACE(&object, "f", "g", "after detach");
    const auto records = viewer.Read(0ms);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, trace_layout::kKindOpened);
    EXPECT_EQ(records[1].kind, trace_layout::kKindMessage);
    EXPECT_EQ(records[1].text, "Get Video Width (=800)");
    EXPECT_EQ(records[1].function, "CVCamStream::GetVideoWidth");
    EXPECT_EQ(records[1].file, ".\\Filters");
    EXPECT_EQ(records[1].line, line);
    EXPECT_EQ(records[1].object, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&object)));
    EXPECT_EQ(records[1].threadId, CurrentThreadId());
    EXPECT_EQ(records[2].kind, trace_layout::kKindClosing);
}

// Threads keep tracing while instances come and go: closing the client under
// them must never free the ring they write to (the sanitizer build checks).
TEST(TraceModule, DetachUnderRunningWritersIsSafe)
{
    const std::string channel = UniqueChannel();
    TraceViewer viewer(channel);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load())
            viewer.Read(1ms);
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            while (!stop.load())
                MRV_TRACE(&t, "CVCamStream::FillBuffer", ".\\Filters", "writer %d", t);
        });
    for (int i = 0; i < 200; ++i) {
        trace_module::Attach(channel.c_str());
        std::this_thread::yield();
        trace_module::Detach();
    }
    stop = true;
    for (auto& w : writers)
        w.join();
    reader.join();
    EXPECT_FALSE(trace_module::Enabled());
}

}  // namespace
}  // namespace trv::filter
