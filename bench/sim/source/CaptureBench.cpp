// Frames from the card model through the library's capture path at 1080p60
// RGB24 for one, two and four cards, on the model's fast clock: per block
// every card is latched, asked for its frame and read by DMA into its own
// buffer, and the payloads are assembled into one block (copied, or merged
// for the arrays) with the trailers behind. Reported: blocks per second, CPU
// seconds per block, block bytes per second, "ratio" (block rate over
// memcpy of the same bytes, timed in alternating rounds) and the merge's
// share of the time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "device/hardware/Hardware_TRV04.h"
#include "device/kernels/StreamMerge.h"
#include "bench/support/CaptureBenchSupport.h"
#include "bench/support/ClaimedCards.h"
#include "bench/support/Ratio.h"

using namespace trv::dev;

namespace {

using benchsupport::CpuSeconds;
const auto BenchJson = benchsupport::CaptureBenchJson;

void BM_CaptureBlocks(benchmark::State& state)
{
    const int cards = static_cast<int>(state.range(0));
    benchsupport::ClaimedCards claimed(BenchJson(cards), "capture");
    auto& hw = claimed.Hardware();
    if (int(hw.size()) != cards) {
        state.SkipWithError("cards missing");
        return;
    }
    // Card 0 is the master: the bench lists it first and the slaves by serial.
    FrameGeometry g;
    for (int i = cards - 1; i >= 0; --i) {
        CaptureFormat f;
        f.pixelFormat = 1;
        hw[i]->SetPixelFormat(f);
        g = FrameGeometry{};
        g.bytesPerPixel = 3;
        g.trailerBytes = 32;
        CaptureRequest r;
        r.sequence = 1;
        const int rcGeometry = hw[i]->GetFrameGeometry(&g);
        const int rcSetup = rcGeometry == 0 ? hw[i]->SetupCapture(r, i == 0) : 0;
        if (rcGeometry != 0 || rcSetup != 0) {
            state.SkipWithError(
                ("capture set-up failed: " + std::to_string(rcGeometry) + " " + std::to_string(rcSetup)).c_str());
            return;
        }
    }
    const size_t readBytes = size_t(g.fieldBytes), payload = readBytes - 32;
    std::vector<std::vector<uint8_t>> reads(cards, std::vector<uint8_t>(readBytes));
    std::vector<uint8_t> block(payload * cards + 32 * cards);
    double mergeSeconds = 0, workSeconds = 0;
    bool failed = false;
    const auto readBlock = [&] {
        for (auto& h : hw)
            h->arb.Latch();
        for (int i = 0; i < cards && !failed; ++i) {
            Hardware_TRV& h = *hw[i];
            h.smux.Reset();
            failed = !h.smux.IsReady() || !h.smux.SelectVideo() || h.ReadBlock(reads[i].data(), int(readBytes)) != 0;
        }
        if (failed)
            return;
        mergeSeconds += benchsupport::SecondsOf([&] {
            const int width = g.frameWidth, lines = g.frameHeight;
            if (cards == 1)
                std::memcpy(block.data(), reads[0].data(), payload);
            else if (cards == 2)
                MergeTwoStreams(MERGE_MODE_SINGLE, 3, reads[0].data(), reads[1].data(), block.data(), width, lines);
            else
                MergeFourStreams(MERGE_MODE_PAIRS, 3, reads[0].data(), reads[1].data(), reads[2].data(),
                                 reads[3].data(), block.data(), width, lines);
            for (int i = 0; i < cards; ++i)
                std::memcpy(block.data() + payload * cards + 32 * i, reads[i].data() + payload, 32);
        });
        benchmark::ClobberMemory();
    };
    // The first block builds the model's picture and touches every page.
    readBlock();
    mergeSeconds = 0;
    benchsupport::MemcpyBaseline copy(block.size());
    const double cpuStart = CpuSeconds();
    int64_t blocks = 0;
    benchsupport::MeasureRatio(state, copy, [&] {
        workSeconds += benchsupport::SecondsOf(readBlock);
        ++blocks;
        if (failed)
            state.SkipWithError("read failed");
    });
    const double cpu = CpuSeconds() - cpuStart;

    state.SetItemsProcessed(blocks);
    state.SetBytesProcessed(blocks * static_cast<int64_t>(block.size()));
    state.counters["cpu_ms_per_block"] = blocks > 0 ? 1000.0 * cpu / double(blocks) : 0;
    state.counters["merge_share"] = workSeconds > 0 ? mergeSeconds / workSeconds : 0;
}

BENCHMARK(BM_CaptureBlocks)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
