// Video blocks through the exported API at 1080p60 RGB24 from one, two and
// four model cards on the model's fast clock: the block rate as a ratio to
// memcpy of the same bytes, the two timed in alternating rounds of a few
// blocks each (goals: 0.6 for one card, 0.4 for the arrays), blocks and bytes
// per second, CPU time per block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "trvapi32_props.h"
#include "bench/support/CaptureBenchSupport.h"
#include "bench/support/ModelBenchRun.h"
#include "bench/support/Ratio.h"
#include "trvapi32.h"

namespace {

using benchsupport::CpuSeconds;
const auto BenchJson = benchsupport::CaptureBenchJson;

constexpr int kWarmUpBlocks = 4;
// Several blocks a round, so that the pause the baseline makes between two
// rounds (time the cards' next transfer may use) counts little.
constexpr int kBlocksPerRound = 8;

int InputFor(int cards)
{
    return cards == 1 ? INPUT_TYPE_HDMI : cards == 2 ? INPUT_TYPE_D2LVDS : INPUT_TYPE_OLVDS;
}

void* OpenVideo(int inputType)
{
    int type = 0;
    for (int input = 0; TRVAPI_Device_EnumInputs(0, input, &type) == 0; ++input) {
        if (type != inputType)
            continue;
        int kind = 0;
        for (int source = 0; TRVAPI_Device_EnumSources(0, input, source, &kind) == 0; ++source) {
            void* handle = nullptr;
            if (kind == SOURCE_TYPE_VIDEO && TRVAPI_Device_GetSourceHandle(0, input, source, &handle) == 1)
                return handle;
        }
    }
    return nullptr;
}

void BM_CaptureThroughApi(benchmark::State& state)
{
    const int cards = static_cast<int>(state.range(0));
    benchsupport::ModelBenchRun model(BenchJson(cards), "capture", {"/tmp"});
    if (!model.Ready()) {
        state.SkipWithError("no state folder");
        return;
    }
    if (TRVAPI_Initialize() != 0) {
        state.SkipWithError("no API");
        return;
    }
    void* handle = OpenVideo(InputFor(cards));
    int size = 0;
    const int rgb24 = PIXEL_FORMAT_RGB24;
    int step = 0, code = handle ? 0 : -1;
    if (handle) {
        const int results[] = {TRVAPI_Property_Set(handle, PROP_PIXEL_FORMAT, 4, &rgb24),
                               TRVAPI_Property_Update(handle, PROP_GROUP_TIMING),
                               TRVAPI_Property_Commit(handle, PROP_GROUP_FORMAT),
                               TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT),
                               TRVAPI_Property_Get(handle, PROP_BLOCK_SIZE, 4, &size),
                               TRVAPI_Capture_Start(handle)};
        for (step = 0; step < 6 && results[step] == 0; ++step) {}
        code = step < 6 ? results[step] : 0;
    }
    if (code != 0) {
        const std::string why =
            "video source not ready: step " + std::to_string(step) + " gave " + std::to_string(code);
        state.SkipWithError(why.c_str());
        TRVAPI_Uninitialize();
        return;
    }
    std::vector<uint8_t> block(static_cast<size_t>(size));
    int64_t blocks = 0, polls = 0;
    double cpu = 0;
    bool failed = false;
    const auto readBlock = [&] {
        int status = 0, info = 0, result = 0;
        do {
            result = TRVAPI_Capture_GetBlock(handle, size, block.data(), &status, &info);
            ++polls;
        } while (result == 0);
        if (result != size)
            failed = true;
        ++blocks;
        benchmark::DoNotOptimize(block.data());
    };
    // The first blocks touch the pages of every buffer on the way.
    for (int i = 0; i < kWarmUpBlocks && !failed; ++i)
        readBlock();
    blocks = polls = 0;
    benchsupport::MemcpyBaseline copy(block.size());
    if (!failed)
        benchsupport::MeasureRatio(
            state,
            [&] {
                for (int i = 0; i < kBlocksPerRound; ++i)
                    copy();
            },
            [&] {
                const double cpu0 = CpuSeconds();
                for (int i = 0; i < kBlocksPerRound && !failed; ++i)
                    readBlock();
                cpu += CpuSeconds() - cpu0;
                if (failed)
                    state.SkipWithError("block read failed");
            },
            cards == 1 ? 0.6 : 0.4);
    else
        state.SkipWithError("block read failed");
    TRVAPI_Capture_Stop(handle);
    TRVAPI_Device_ReleaseSourceHandle(&handle);
    TRVAPI_Uninitialize();

    state.SetItemsProcessed(blocks);
    state.SetBytesProcessed(blocks * size);
    state.counters["cpu_ms_per_block"] = blocks > 0 ? 1000.0 * cpu / double(blocks) : 0;
    state.counters["polls_per_block"] = blocks > 0 ? double(polls) / double(blocks) : 0;
}

BENCHMARK(BM_CaptureThroughApi)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
