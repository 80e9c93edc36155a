// The card model's CRC compare unit keeping pace with its source, on the
// realtime clock: the library's register blocks arm every card's unit to
// compare each frame with the one before (the hardest case: two CRCs a
// frame) and read the counters every frame period, as the grab worker does
// (it reads them every few frames). Benches: one HDMI card whose bars move
// one pixel a frame, so no frame is a plain turn of the first, and a 4-card
// LVDS array (pixel pairs) moving the same way.
//
// Reported: "ratio", frames counted per second over the frames the sources
// sent in the same time (per round of 2 s: the count's growth from the
// start of the round's first read to the end of its last, over the frame
// periods in that time, all cards together), goal >= 0.95; "max_read_ms",
// the longest single card's counter read of the steady state (status and
// five counters, the reads the library makes), goal <= 5; and, without a
// goal, "first_read_ms", the first read after the arm, which may wait for
// the tables of the picture the model builds on a thread of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ClaimedCards.h"
#include "bench/support/Ratio.h"
#include "device/hardware/Hardware_TRV04.h"
#include "sim/source/LvdsLink.h"

using namespace trv::dev;

namespace {

std::string BenchJson(int cards)
{
    if (cards == 1)
        return R"({"cards":[{"model":"hdmi-dvi","serial":"K001F0101","crcCompare":true,
                   "inputs":{"hdmi":{"mode":"1920x1080p60","motion":1}}}]})";
    std::string json = R"({"cards":[{"model":"lvds","serial":"L001M0301","array":"A","crcCompare":true,
        "inputs":{"lvds":{"mode":"1920x1080p60","motion":1,"split":"pairs"}}})";
    for (int i = 1; i < cards; ++i)
        json +=
            R"(,{"model":"lvds","serial":"L001S030)" + std::to_string(i + 1) + R"(","array":"A","crcCompare":true})";
    return json + "]}";
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_CrcUnitKeepsPace(benchmark::State& state)
{
    const int cards = static_cast<int>(state.range(0));
    const bool smoke = std::getenv("TRV_BENCH_SMOKE") != nullptr;
    const auto round = smoke ? std::chrono::milliseconds(300) : std::chrono::milliseconds(2000);
    benchsupport::ClaimedCards claimed(BenchJson(cards), "crc");
    auto& hw = claimed.Hardware();
    if (int(hw.size()) != cards) {
        state.SkipWithError("cards missing");
        return;
    }
    const int64_t periodNs = claimed.Cards().card(0).signal().framePeriodNs;
    // The console's LVDS map, so the cards see the moving picture.
    const sim::LvdsCellMap vesa8 = *sim::LvdsMapByName("vesa8");
    int32_t codes[HWIO_LVDSMUX::kCells];
    std::copy(vesa8.begin(), vesa8.end(), codes);
    for (auto& h : hw) {
        if (auto* lvds = dynamic_cast<Hardware_TRV04_LVDS*>(h.get()))
            lvds->lvdsMux.SetMapping(8, codes);
        h->crc.SetMasks(CrcMasks{0xFF00, 0xFF00, 0xFF00});
        h->crc.SetEnable(0);
        h->crc.Arm();
    }

    bool failed = false;
    double longest = 0;
    // One read of every card's counters; the frames counted, all cards.
    const auto readAll = [&] {
        int64_t frames = 0;
        for (auto& h : hw) {
            uint32_t r = 0, g = 0, b = 0, t = 0, n = 0;
            const auto t0 = std::chrono::steady_clock::now();
            failed = failed || h->crc.ReadCounters(r, g, b, t, n) != 0;
            longest = std::max(longest, Ms(std::chrono::steady_clock::now() - t0));
            frames += n;
        }
        return frames;
    };
    std::this_thread::sleep_for(std::chrono::nanoseconds(periodNs));
    readAll();
    const double firstRead = longest;
    longest = 0;

    benchsupport::RoundFigures figures;
    const auto oneRound = [&] {
        const auto start = std::chrono::steady_clock::now();
        const int64_t first = readAll();
        int64_t last = first;
        while (std::chrono::steady_clock::now() - start < round && !failed) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(periodNs));
            last = readAll();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double sent = seconds * 1e9 / double(periodNs) * cards;
        figures.Add(double(last - first) / sent);
        state.SetIterationTime(seconds);
    };
    for (auto _ : state)
        oneRound();
    while (figures.Count() < benchsupport::kMinRounds && !failed)
        oneRound();
    if (failed)
        state.SkipWithError("a counter read failed");
    figures.Report(state, 0.95);
    state.counters["max_read_ms"] = longest;
    state.counters["max_read_ms_goal_max"] = 5;
    state.counters["first_read_ms"] = firstRead;
}

BENCHMARK(BM_CrcUnitKeepsPace)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
