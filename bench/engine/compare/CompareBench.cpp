// The pixel compare over a 1080p frame, 8-bit and 16-bit samples, beside a
// memcpy of the same frame bytes timed in alternating rounds ("ratio": the
// memcpy time over the compare time, so 1 would be as fast as a copy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/Ratio.h"
#include "engine/compare/CompareKernels.h"

namespace {

void BM_Compare(benchmark::State& state)
{
    const bool deep = state.range(0) == 16;
    const std::size_t pixels = 1920 * 1080;
    const std::size_t bytes = pixels * 3 * (deep ? 2 : 1);
    std::vector<uint8_t> frame(bytes), reference(bytes), accumulation(bytes), error(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        reference[i] = static_cast<uint8_t>(i * 7);
        // A differing sample now and then, so the counts have work to do.
        frame[i] = static_cast<uint8_t>(i % 997 == 0 ? reference[i] ^ 0x10 : reference[i]);
    }
    const std::array<uint16_t, 3> masks = {0xFFF0, 0xFFFF, 0xFF00};
    uint64_t differing = 0;
    const auto compare = [&] {
        const trv::SampleDifferences d = deep ? trv::CompareSamples16(pixels, frame.data(), accumulation.data(),
                                                                      reference.data(), error.data(), masks)
                                              : trv::CompareSamples8(pixels, frame.data(), accumulation.data(),
                                                                     reference.data(), error.data(), masks);
        benchmark::ClobberMemory();
        differing += d.samples[0] + d.samples[1] + d.samples[2];
    };
    benchsupport::MemcpyBaseline baseline(bytes);
    compare();
    baseline();
    benchsupport::MeasureRatio(state, baseline, compare, 0.05);
    benchmark::DoNotOptimize(differing);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_Compare)->ArgName("bits")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
