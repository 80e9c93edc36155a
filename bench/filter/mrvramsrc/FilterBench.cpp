// The sample copy of the frame source at 1080p and 4K, flip off and on, as a
// ratio to memcpy of the same bytes timed in alternating rounds (goal for the
// flipped copy: 0.8); and the longest
// time a producer waits in SwapVideoPtr while the streaming copy runs.
#include "filter/core/CVCamStream.h"
#include "bench/support/Ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace trv::filter {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFlipGoal = 0.8;

class GrantAll final : public SampleAllocator {
public:
    HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) override
    {
        *actual = request;
        return S_OK;
    }
};

void ConnectAt(CVCamStream& pin, int32_t width, int32_t height)
{
    MediaType t = DefaultMediaType();
    t.format.bmiHeader.biWidth = width;
    t.format.bmiHeader.biHeight = height;
    t.format.bmiHeader.biSizeImage = BitmapSize(t.format.bmiHeader);
    pin.SetFormat(t);
    MediaType current;
    pin.GetMediaType(0, &current);
    pin.SetMediaType(current);
    GrantAll allocator;
    AllocatorProperties request;
    pin.DecideBufferSize(allocator, &request);
    // Touch every page of both buffers once, as a running producer would have.
    for (int i = 0; i < 2; ++i) {
        uint32_t* p = pin.GetVideoPtr();
        std::fill(p, p + static_cast<std::size_t>(width) * height, 0x00808080u + i);
        pin.SwapVideoPtr();
    }
}

double SecondsOf(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_SampleCopy(benchmark::State& state)
{
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    const uint8_t flip = static_cast<uint8_t>(state.range(2));
    CVCamStream pin;
    ConnectAt(pin, width, height);
    pin.SetVideoFlip(flip);
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    std::vector<uint8_t> sample(bytes, 1);
    benchsupport::MemcpyBaseline baseline(bytes);
    const auto fill = [&] {
        pin.FillBuffer(sample.data(), sample.size(), nullptr, nullptr);
        benchmark::DoNotOptimize(sample.data());
        benchmark::ClobberMemory();
    };
    fill();
    baseline();
    benchsupport::MeasureRatio(state, baseline, fill, flip ? kFlipGoal : 0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// A streaming thread copies samples without pause while the producer writes
// whole frames and swaps them: how long does the producer wait for a swap?
void BM_ProducerSwapWait(benchmark::State& state)
{
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    CVCamStream pin;
    ConnectAt(pin, width, height);
    std::vector<uint8_t> sample(static_cast<std::size_t>(width) * height * 4);
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::thread streamer([&] {
        while (!stop.load()) {
            pin.FillBuffer(sample.data(), sample.size(), nullptr, nullptr);
            copies.fetch_add(1);
        }
    });
    while (copies.load() == 0)
        std::this_thread::yield();
    Clock::duration longest{}, total{};
    uint32_t value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        uint32_t* frame = pin.GetVideoPtr();
        std::fill(frame, frame + pixels, ++value);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        pin.SwapVideoPtr();
        const auto wait = Clock::now() - t0;
        longest = std::max(longest, wait);
        total += wait;
    }
    stop = true;
    streamer.join();
    state.counters["samples_copied"] = copies.load();
    state.counters["max_swap_wait_us"] = SecondsOf(longest) * 1e6;
    state.counters["mean_swap_wait_us"] =
        SecondsOf(total) * 1e6 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

BENCHMARK(BM_SampleCopy)
    ->ArgNames({"width", "height", "flip"})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

BENCHMARK(BM_ProducerSwapWait)
    ->ArgNames({"width", "height"})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace trv::filter

BENCHMARK_MAIN();
