// The conversion and display kernels at full-HD and UHD frame sizes, each
// variant this processor runs. "x_memcpy" is the kernel's speed over that of
// memcpy writing the same destination bytes, timed in the same benchmark right
// after the kernel; the variant the workers use is marked "best".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/display/PixelKernels.h"

namespace trv {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> Filled(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> v(bytes);
    std::mt19937 rng(seed);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

void Measure(benchmark::State& state, size_t destBytes, const std::function<void()>& kernel)
{
    const auto start = Clock::now();
    for (auto _ : state) {
        kernel();
        benchmark::ClobberMemory();
    }
    const double kernelSeconds =
        std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());

    std::vector<uint8_t> src = Filled(destBytes, 3), dst(destBytes);
    const int runs = static_cast<int>(std::clamp<int64_t>(state.iterations(), 3, 200));
    std::memcpy(dst.data(), src.data(), destBytes);  // warm the pages
    const auto c0 = Clock::now();
    for (int i = 0; i < runs; ++i) {
        std::memcpy(dst.data(), src.data(), destBytes);
        benchmark::ClobberMemory();
    }
    const double copySeconds = std::chrono::duration<double>(Clock::now() - c0).count() / runs;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(destBytes));
    state.counters["x_memcpy"] = copySeconds / kernelSeconds;
    state.counters["ms"] = kernelSeconds * 1e3;
}

enum Kernel { kRgb, kYCbCr, kNarrow, kUnpack };

// range: width, height, kernel, variant index.
void BM_Kernel(benchmark::State& state)
{
    const size_t pixels = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(1));
    const PixelKernelVariant& v = *AllPixelKernels()[static_cast<size_t>(state.range(3))];
    switch (state.range(2)) {
        case kRgb: {
            auto src = Filled(pixels * 3, 1);
            std::vector<uint8_t> dst(pixels * 4);
            Measure(state, dst.size(), [&] { v.rgbToBgrx(src.data(), dst.data(), pixels); });
            break;
        }
        case kYCbCr: {
            auto src = Filled(pixels * 3, 1);
            std::vector<uint8_t> dst(pixels * 4);
            Measure(state, dst.size(), [&] { v.yCbCrToBgrx(kBt709PreviewMatrix, src.data(), dst.data(), pixels); });
            break;
        }
        case kNarrow: {
            auto src = Filled(pixels * 6, 1);
            std::vector<uint8_t> dst(pixels * 3);
            Measure(state, dst.size(), [&] { v.narrow48To24(src.data(), dst.data(), pixels); });
            break;
        }
        default: {
            auto src = Filled(pixels * 4, 1);
            std::vector<uint8_t> d48(pixels * 6), d24(pixels * 3);
            Measure(state, d48.size() + d24.size(),
                    [&] { v.unpackPacked30(src.data(), d48.data(), d24.data(), pixels); });
        }
    }
}

void Register()
{
    const char* names[] = {"RgbToBgrx", "YCbCrToBgrx", "Narrow48To24", "UnpackPacked30"};
    const auto variants = AllPixelKernels();
    for (int k = kRgb; k <= kUnpack; ++k)
        for (size_t i = 0; i < variants.size(); ++i) {
            if (!variants[i]->available())
                continue;
            std::string name = std::string(names[k]) + "/" + variants[i]->name;
            if (variants[i] == &BestPixelKernels())
                name += "/best";
            for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
                benchmark::RegisterBenchmark(name.c_str(), BM_Kernel)
                    ->Args({w, h, k, static_cast<int64_t>(i)})
                    ->ArgNames({"w", "h", "", ""})
                    ->Unit(benchmark::kMillisecond);
        }
}

}  // namespace
}  // namespace trv

int main(int argc, char** argv)
{
    trv::Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
