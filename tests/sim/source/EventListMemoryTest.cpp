// What a bench of many link events costs: the heap of this program is counted
// (its operator new is replaced here), from the bench text to the listed cards.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "sim/source/LinkEvents.h"
#include "tests/sim/core/SimTestSupport.h"
#include "trvapi32.h"

namespace {

std::atomic<int64_t> g_heap{0}, g_peak{0};

void* Take(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    const int64_t now = g_heap += static_cast<int64_t>(malloc_usable_size(p));
    for (int64_t peak = g_peak.load(); now > peak && !g_peak.compare_exchange_weak(peak, now);) {}
    return p;
}

void Give(void* p) noexcept
{
    if (!p)
        return;
    g_heap -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size)
{
    return Take(size);
}
void* operator new[](std::size_t size)
{
    return Take(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Take(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    Give(p);
}
void operator delete[](void* p) noexcept
{
    Give(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Give(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Give(p);
}

namespace {

// A bench of one HDMI card whose input lists `count` one-off events of
// `dataBytes` bytes each, a millisecond apart.
std::string BenchWithEvents(size_t count, int dataBytes)
{
    std::string data;
    for (int i = 0; i < dataBytes; ++i)
        data += (i ? "," : "") + std::to_string(100 + i);
    std::string json = R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": {
        "events": [)";
    json.reserve(count * (data.size() + 48));
    for (size_t i = 0; i < count; ++i)
        json += std::string(i ? "," : "") + R"({"code":131,"at":)" + std::to_string(i) + R"(,"data":[)" + data + "]}";
    return json + "] } } } ] }";
}

// 100,000 events of 59 bytes, a bench file of 27 MB, list their card through
// the library in well under 300 MB: the card's entry is parsed once and never
// copied, and the events are kept in two flat arrays.
TEST(EventListMemory, ABenchOfManyEventsListsItsCardsInLittleMemory)
{
    const std::string json = BenchWithEvents(100000, 59);
    const int64_t before = g_heap.load();
    g_peak = before;
    {
        simtest::ModelBench model(json);
        ASSERT_EQ(TRVAPI_Initialize(), 0);
        int type = 0;
        EXPECT_EQ(TRVAPI_Device_Enum(0, &type), 0);
        EXPECT_EQ(type, 3);
        TRVAPI_Uninitialize();
    }
    const int64_t peakMb = (g_peak.load() - before) >> 20;
    const int64_t jsonMb = static_cast<int64_t>(json.size()) >> 20;
    RecordProperty("peak_mb", std::to_string(peakMb));
    EXPECT_LT(peakMb + jsonMb, 300) << "the bench text of " << jsonMb << " MB and " << peakMb << " MB more";
}

TEST(EventListMemory, AnInputListsAtMostTheCapOfEvents)
{
    simtest::TempStateDir dir;
    sim::BenchOptions options;
    options.stateDir = dir.path();
    EXPECT_NO_THROW(sim::Bench::fromJson(BenchWithEvents(sim::LinkEventList::kMaxEvents, 0), options));
    try {
        sim::Bench::fromJson(BenchWithEvents(sim::LinkEventList::kMaxEvents + 1, 0), options);
        ADD_FAILURE() << "a bench over the cap was taken";
    } catch (const sim::ConfigError& e) {
        EXPECT_STREQ(e.what(), "cards[0].inputs.hdmi.events: 131073 events, more than the 131072 an input may list");
    }
}

}  // namespace
