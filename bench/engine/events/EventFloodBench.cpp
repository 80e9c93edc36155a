// Link events that reach the engine's event list under a flood of 2,000 events
// a second from a model HDMI source on the realtime clock, over the events the
// source sent in the same time: the card's FIFO holds 128 words (about twenty
// InfoFrames, 10 ms of this flood), so the event grab worker must look again
// soon while events come. Each round is a window of real time; the events
// sent in it are counted on the model's own timeline.
//
// Counters:
//   ratio           events listed over events sent, median of the rounds (goal 0.95)
//   sent_per_s      events the source sent a second
//   listed_per_s    events that reached the list a second
//   overflows       overflows of the card's FIFO the worker counted over the run
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "bench/support/EngineBenchSupport.h"
#include "bench/support/ModelBenchRun.h"
#include "bench/support/Ratio.h"
#include "engine/events/EventGrabThread.h"
#include "engine/trvcore/TRVCore.h"
#include "sim/source/LinkEvents.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace {

constexpr auto kWindow = std::chrono::milliseconds(500);

// Two InfoFrames a millisecond: 64 events every 32 ms (a whole number of the
// card's 0.256 ms ticks, so the rate is exact), two at each millisecond.
sim::LinkEventList Flood()
{
    sim::LinkEventList events;
    const std::vector<uint8_t> avi = {0x82, 0x02, 0x0D, 0x87, 0x5E, 0xA8, 0x9B, 0x10, 0x71,
                                      0x02, 0x01, 0x38, 0x04, 0x00, 0x00, 0x80, 0x07};
    const std::vector<uint8_t> spd(29, 0x53);
    for (int i = 0; i < 64; ++i)
        events.add(i % 2 ? sim::LinkEventConfig{131, i / 2, 32, spd} : sim::LinkEventConfig{130, i / 2, 32, avi});
    events.sortByTime();
    return events;
}

std::string BenchJson(const sim::LinkEventList& events)
{
    std::string list;
    for (size_t i = 0; i < events.size(); ++i) {
        std::string data;
        for (size_t k = 0; k < events.dataSize(i); ++k)
            data.append(k ? "," : "").append(std::to_string(events.data(i)[k]));
        list += std::string(i ? "," : "") + R"({ "code": )" + std::to_string(events.code(i)) + R"(, "at": )" +
                std::to_string(events.atMs(i)) + R"(, "every": )" + std::to_string(events.everyMs(i)) +
                R"(, "data": [)" + data + "] }";
    }
    return R"({ "clock": "realtime", "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": {
        "mode": "640x480p60", "events": [ )" +
           list + " ] } } } ] }";
}

// Events of the list that happen in (fromNs, toNs], rollovers aside.
int64_t EventsSent(const sim::LinkEventList& events, int64_t fromNs, int64_t toNs)
{
    const std::vector<uint32_t> words = sim::LinkEventWords(events, 256000, fromNs, toNs, SIZE_MAX);
    int64_t n = 0;
    for (size_t i = 0; i < words.size(); i += ((words[i] >> 18 & 0x3F) + 3) / 4)
        n += (words[i] >> 24) != sim::kEventRollover;
    return n;
}

void BM_EventFlood(benchmark::State& state)
{
    const sim::LinkEventList events = Flood();
    benchsupport::ModelBenchRun cards(BenchJson(events), "event");
    if (!cards.Ready()) {
        state.SkipWithError("no state folder");
        return;
    }

    benchsupport::BenchEngine e;
    bool opened = false, started = false;
    if (!e.Init()) {
        state.SkipWithError("engine not ready");
        return;
    }
    trv::EventGrabThread& grab = *e.core->EventGrab();
    e.gui.invokeSync([&] {
        grab.onSourceOpened = [&] { opened = true; };
        grab.onCaptureStarted = [&] { started = true; };
        e.core->StartWorkers(nullptr);
        e.core->SelectInput(0, benchsupport::HdmiInput());
    });
    if (!e.Until([&] { return opened; })) {
        state.SkipWithError("no event source");
        return;
    }
    e.gui.invokeSync([&] { grab.StartCapture(); });
    if (!e.Until([&] { return started; })) {
        state.SkipWithError("event capture did not start");
        return;
    }

    benchsupport::RoundFigures figures;
    int64_t sent = 0, listed = 0;
    double seconds = 0;
    const auto round = [&](bool count) {
        const int64_t t0 = cards.Cards().clock().nowNs();
        const int n0 = e.core->GetEventCount();
        std::this_thread::sleep_for(kWindow);
        const int64_t t1 = cards.Cards().clock().nowNs();
        const int n1 = e.core->GetEventCount();
        const int64_t s = EventsSent(events, t0, t1);
        if (!count || s == 0)
            return;
        sent += s;
        listed += n1 - n0;
        seconds += static_cast<double>(t1 - t0) * 1e-9;
        figures.Add(static_cast<double>(n1 - n0) / static_cast<double>(s));
    };
    round(false);
    for (auto _ : state) {
        round(true);
        state.SetIterationTime(std::chrono::duration<double>(kWindow).count());
    }
    while (figures.Count() < static_cast<size_t>(benchsupport::kMinRounds))
        round(true);
    e.gui.invokeSync([&] { grab.StopCapture(); });
    state.counters["sent_per_s"] = seconds > 0 ? static_cast<double>(sent) / seconds : 0;
    state.counters["listed_per_s"] = seconds > 0 ? static_cast<double>(listed) / seconds : 0;
    state.counters["overflows"] = grab.Overflows();
    figures.Report(state, 0.95);
}

BENCHMARK(BM_EventFlood)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
