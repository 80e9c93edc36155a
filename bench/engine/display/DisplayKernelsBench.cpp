// The conversion and display kernels at full-HD and UHD frame sizes, each
// variant this processor runs. "ratio" is the kernel's speed over that of
// memcpy writing the same destination bytes, timed in alternating rounds
// (bench/support/Ratio.h); the variant the workers use is marked "best".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Ratio.h"
#include "engine/display/PixelKernels.h"

namespace trv {
namespace {

std::vector<uint8_t> Filled(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> v(bytes);
    std::mt19937 rng(seed);
    // Unlike a sparse fill, every byte is random, so the conversions see varied pixel values.
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

void Measure(benchmark::State& state, size_t destBytes, const std::function<void()>& kernel, double goalMin)
{
    // destBytes is passed for both the baseline and the reported bytes, so "ratio" compares the
    // kernel with a memcpy writing just the destination.
    benchsupport::MeasureKernel(state, destBytes, destBytes, goalMin, kernel);
}

// The order has to match names[] in Register and kGoal, both indexed by these values.
enum Kernel { kRgb, kYCbCr, kNarrow, kUnpack };

// What the variant the workers use must reach; the others are shown beside it.
constexpr double kGoal[] = {0.3, 0.2, 0.3, 0.15};

// range: width, height, kernel, variant index.
void BM_Kernel(benchmark::State& state)
{
    const size_t pixels = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(1));
    // range(3) indexes the full AllPixelKernels() list, the same list Register walks.
    const PixelKernelVariant& v = *AllPixelKernels()[static_cast<size_t>(state.range(3))];
    // The goal applies only to the variant whose address equals BestPixelKernels(). Every other
    // variant gets 0.
    const double goal = &v == &BestPixelKernels() ? kGoal[state.range(2)] : 0;
    switch (state.range(2)) {
        case kRgb: {
            auto src = Filled(pixels * 3, 1);
            // 3 bytes per pixel in and 4 out: 1920 x 1080 gives 8294400 destination bytes.
            std::vector<uint8_t> dst(pixels * 4);
            Measure(
                state, dst.size(), [&] { v.rgbToBgrx(src.data(), dst.data(), pixels); }, goal);
            break;
        }
        case kYCbCr: {
            auto src = Filled(pixels * 3, 1);
            std::vector<uint8_t> dst(pixels * 4);
            Measure(
                state, dst.size(), [&] { v.yCbCrToBgrx(kBt709PreviewMatrix, src.data(), dst.data(), pixels); }, goal);
            break;
        }
        case kNarrow: {
            // 6 bytes per pixel are read and 3 written.
            auto src = Filled(pixels * 6, 1);
            std::vector<uint8_t> dst(pixels * 3);
            Measure(
                state, dst.size(), [&] { v.narrow48To24(src.data(), dst.data(), pixels); }, goal);
            break;
        }
        default: {
            auto src = Filled(pixels * 4, 1);
            // One 4-byte pixel is written to both outputs, so the destination count is 6 + 3 = 9
            // bytes per pixel.
            std::vector<uint8_t> d48(pixels * 6), d24(pixels * 3);
            Measure(
                state, d48.size() + d24.size(), [&] { v.unpackPacked30(src.data(), d48.data(), d24.data(), pixels); },
                goal);
        }
    }
}

void Register()
{
    const char* names[] = {"RgbToBgrx", "YCbCrToBgrx", "Narrow48To24", "UnpackPacked30"};
    const auto variants = AllPixelKernels();
    for (int k = kRgb; k <= kUnpack; ++k)
        for (size_t i = 0; i < variants.size(); ++i) {
            // Unavailable variants are skipped, but i still indexes the full list, so the variant
            // index stays correct.
            if (!variants[i]->available())
                continue;
            std::string name = std::string(names[k]) + "/" + variants[i]->name;
            if (variants[i] == &BestPixelKernels())
                name += "/best";
            // The last two argument names are empty because the benchmark name already carries the
            // kernel and the variant.
            for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
                benchmark::RegisterBenchmark(name.c_str(), BM_Kernel)
                    ->Args({w, h, k, static_cast<int64_t>(i)})
                    ->ArgNames({"w", "h", "", ""})
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
        }
}

}  // namespace
}  // namespace trv

int main(int argc, char** argv)
{
    // Registration comes first so that Initialize's flags apply to these benchmarks.
    trv::Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
