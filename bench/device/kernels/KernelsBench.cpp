// Pixel kernels at full-HD and UHD frame sizes. Each benchmark reports the
// bytes it touches (read plus written) per second, and "ratio": its speed
// over that of memcpy moving the same number of bytes (half read, half
// written), timed in alternation with the kernel (bench/support/Ratio.h).
// Goals: merges 0.6, the compare 0.4.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "device/kernels/FieldMerge.h"
#include "device/kernels/FrameCompare.h"
#include "device/kernels/StreamMerge.h"
#include "bench/support/Ratio.h"

using namespace trv::dev;

namespace {

struct FrameSize {
    int width;
    int height;
};
constexpr double kMergeGoal = 0.6, kCompareGoal = 0.4;
constexpr FrameSize kSizes[] = {{1920, 1080}, {3840, 2160}};

// Every 64th byte gets a value from a generator seeded with `seed`, and the rest stay zero, so
// each seed gives the same buffer on every run; 1920 x 1080 x 3 = 6220800 bytes gets 97200 random
// bytes.
std::vector<uint8_t> Filled(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> v(bytes);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < bytes; i += 64)
        v[i] = static_cast<uint8_t>(rng());
    return v;
}

// The kernel against memcpy moving as many bytes (half read, half written),
// interleaved round by round.
void Measure(benchmark::State& state, size_t touchedBytes, double goal, const std::function<void()>& kernel)
{
    // Copying touchedBytes / 2 bytes reads that many and writes that many, so the memcpy baseline
    // touches as many bytes in total as the kernel.
    benchsupport::MeasureKernel(state, touchedBytes / 2, touchedBytes, goal, kernel);
}

void BM_Memcpy(benchmark::State& state)
{
    // A frame at 3 bytes per pixel, e.g. 1920 x 1080 x 3 = 6220800 bytes.
    const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 3;
    std::vector<uint8_t> src = Filled(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        // Without this barrier the copy into an unread buffer could be optimised away.
        benchmark::ClobberMemory();
    }
    // Each copy reads and writes `bytes`, so twice that is reported, the same read-plus-written
    // count the kernels use.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(bytes));
}

void BM_MergeFields(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    // Each field holds half the frame's lines (height / 2 truncates an odd height). For 1920 x
    // 1080: 5760-byte lines, 540 lines, 3110400 bytes a field.
    const int lineBytes = width * 3, lines = height / 2;
    const size_t fieldBytes = static_cast<size_t>(lineBytes) * lines;
    auto first = Filled(fieldBytes, 1), second = Filled(fieldBytes, 2);
    // The destination receives both fields' lines.
    std::vector<uint8_t> dest(2 * fieldBytes);
    // Touched bytes: two fields read (2 x fieldBytes) plus a destination of the same size written.
    Measure(state, 4 * fieldBytes, kMergeGoal, [&] {
        if (MergeFields(first.data(), second.data(), dest.data(), lineBytes, lines) != 0)
            state.SkipWithError("MergeFields failed");
    });
}

// range: width, height, streams, bytes per pixel, pairs (1) or single (0).
void BM_MergeStreams(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int streams = static_cast<int>(state.range(2)), bpp = static_cast<int>(state.range(3));
    const uint32_t mode = state.range(4) != 0 ? MERGE_MODE_PAIRS : MERGE_MODE_SINGLE;
    // Integer division splits the frame width across streams: 1920 / 4 = 480, 3840 / 2 = 1920.
    const int streamWidth = width / streams;
    const size_t streamBytes = static_cast<size_t>(streamWidth) * height * bpp;
    std::vector<std::vector<uint8_t>> src;
    for (int s = 0; s < streams; ++s)
        src.push_back(Filled(streamBytes, static_cast<uint32_t>(s)));
    std::vector<uint8_t> dest(streamBytes * streams);
    // dest.size() bytes are read across all streams and dest.size() bytes are written.
    Measure(state, 2 * dest.size(), kMergeGoal, [&] {
        // Register passes only 2 or 4 streams, so src[3] exists whenever the four-stream path
        // runs.
        const int rc = streams == 2
                           ? MergeTwoStreams(mode, bpp, src[0].data(), src[1].data(), dest.data(), streamWidth, height)
                           : MergeFourStreams(mode, bpp, src[0].data(), src[1].data(), src[2].data(), src[3].data(),
                                              dest.data(), streamWidth, height);
        if (rc != 0)
            state.SkipWithError("merge failed");
    });
}

// range: width, height, operation (1 XOR, 2 subtract).
void BM_CompareFrames(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    auto a = Filled(bytes, 1), b = Filled(bytes, 2);
    std::vector<uint8_t> diff(bytes);
    // The second setting is the operation taken from range(2), 1 or 2 as registered.
    const CompareSettings settings{1, static_cast<int32_t>(state.range(2)), 0xFF00, 0xF000, 0x8000};
    CompareStatistics statistics{};
    // Touched bytes: frames a and b read, plus diff written.
    Measure(state, 3 * bytes, kCompareGoal, [&] {
        if (CompareFrames(settings, width, height, a.data(), b.data(), diff.data(), statistics) != 0)
            state.SkipWithError("CompareFrames failed");
    });
}

void Register()
{
    // Each size registers 20 benchmarks: memcpy, the field merge, 2 x 4 x 2 = 16 stream merges and
    // 2 compares.
    for (const FrameSize& s : kSizes) {
        benchmark::RegisterBenchmark("Memcpy", BM_Memcpy)->Args({s.width, s.height});
        // Benchmarks that go through Measure use manual time, so the library takes the iteration
        // times reported from inside. Memcpy keeps the library's own timing.
        benchmark::RegisterBenchmark("MergeFields", BM_MergeFields)->Args({s.width, s.height})->UseManualTime();
        for (int streams : {2, 4})
            for (int bpp : {3, 4, 6, 8})
                for (int pairs : {0, 1})
                    benchmark::RegisterBenchmark(streams == 2 ? "MergeTwoStreams" : "MergeFourStreams", BM_MergeStreams)
                        ->Args({s.width, s.height, streams, bpp, pairs})
                        ->ArgNames({"w", "h", "streams", "bpp", "pairs"})
                        ->UseManualTime();
        for (int operation : {1, 2})
            benchmark::RegisterBenchmark(operation == 1 ? "CompareFramesXor" : "CompareFramesSubtract",
                                         BM_CompareFrames)
                ->Args({s.width, s.height, operation})
                ->UseManualTime();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Benchmarks must be registered before the run so that Initialize's flags, such as a filter,
    // apply to them.
    Register();
    benchmark::Initialize(&argc, argv);
    // Any argument the library does not recognise ends the program with status 1, before any run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
