// The preview's pacing: the display worker fed 1080p frames at 15, 30 and
// 60 frames per second for 10 s. The stream into the synchronised sink should
// run at 60 samples per second whatever the feed ("samples_per_s"), and a
// frame should reach a sample within two sample periods ("delay_p99_ms", from
// the worker's hand-over of the converted frame to the stream, taken when the
// frame comes back from the worker, to the first sample that carries it;
// "p99_over_2_periods" is that over 33.3 ms). "frames_seen" is the share of
// delivered frames that reached a sample.
#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/engine/display/FrameFeed.h"
#include "bench/support/Ratio.h"
#include "engine/core/LoopGuiDispatcher.h"

namespace trv {
namespace {

using benchsupport::Clock;

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr double kSamplePeriodMs = 1000.0 / 60.0;

// Counts samples and notes when each numbered frame first reached one. The
// surface reads the number in the GUI thread through the graph's repaint; a
// repaint that a newer sample overtook is left to the newer one, so each
// presented picture is stamped with the time its own sample came.
class TimingSurface final : public PreviewSurface {
public:
    explicit TimingSurface(GuiDispatcher& gui) : gui_(gui) {}

    void SampleReady(bool) override
    {
        const Clock::time_point at = Clock::now();
        const int64_t sample = samples.fetch_add(1) + 1;
        gui_.post([this, at, sample] {
            if (repaint && sample == samples.load()) {
                arrival_ = at;
                repaint();
            }
        });
    }

    void Present(const PreviewImage& image) override
    {
        if (const auto number = benchsupport::FrameNumberOf(image)) {
            std::lock_guard<std::mutex> guard(lock);
            firstSeen.try_emplace(*number, arrival_);
        }
    }

    std::function<void()> repaint;  // set and used in the GUI thread
    std::atomic<int64_t> samples{0};
    std::mutex lock;
    std::map<uint32_t, Clock::time_point> firstSeen;

private:
    GuiDispatcher& gui_;
    Clock::time_point arrival_;
};

// range: frames per second fed, seconds measured.
void BM_PreviewPacing(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const auto measured = std::chrono::seconds(state.range(1));
    for (auto _ : state) {
        LoopGuiDispatcher gui;
        TimingSurface surface(gui);
        benchsupport::FrameFeed feed(kWidth, kHeight, rate);
        double samplesPerSecond = 0;
        {
            DisplayThread display(&gui);
            display.SetRenderWindowClosure([&](std::function<void()> repaint) {
                surface.repaint = std::move(repaint);
                display.SetRenderWindow(&surface);
            });
            feed.Start(display);
            display.Start([] {});
            // Start-up, negotiation and the first touch of the stream's buffers.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const int64_t samplesAtBegin = surface.samples.load();
            const Clock::time_point begin = Clock::now();
            feed.SetMeasuring(true);
            std::this_thread::sleep_for(measured);
            feed.SetMeasuring(false);
            const int64_t samples = surface.samples.load() - samplesAtBegin;
            samplesPerSecond =
                static_cast<double>(samples) / std::chrono::duration<double>(Clock::now() - begin).count();
            // The last frames delivered still reach their samples.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            feed.StopFeeding();
            display.Stop();
            // Samples still arriving must not reach a graph that is going.
            gui.invokeSync([&] { surface.repaint = nullptr; });
        }
        std::vector<double> delays;
        const auto delivered = feed.Delivered();
        {
            std::lock_guard<std::mutex> guard(surface.lock);
            for (const auto& [number, at] : delivered) {
                const auto seen = surface.firstSeen.find(number);
                if (seen != surface.firstSeen.end())
                    delays.push_back(std::chrono::duration<double, std::milli>(seen->second - at).count());
            }
        }
        const double p99 = benchsupport::Percentile(delays, 0.99);
        state.counters["fed_per_s"] = rate;
        state.counters["samples_per_s"] = samplesPerSecond;
        state.counters["frames_seen"] = static_cast<double>(delays.size()) / std::max<size_t>(delivered.size(), 1);
        state.counters["delay_p50_ms"] = benchsupport::Percentile(delays, 0.5);
        state.counters["delay_p99_ms"] = p99;
        state.counters["delay_max_ms"] = benchsupport::Percentile(delays, 1.0);
        // The figure the summary judges: the p99 delay over two sample periods.
        benchsupport::ReportRatio(state, p99 / (2 * kSamplePeriodMs), 1, 0, 1.0);
    }
}

}  // namespace
}  // namespace trv

int main(int argc, char** argv)
{
    // The frame source of this build tree, whatever GST_PLUGIN_PATH says.
    gst_init(nullptr, nullptr);
    gst_registry_scan_path(gst_registry_get(), FILTER_PLUGIN_DIR);
    for (int rate : {15, 30, 60})
        benchmark::RegisterBenchmark("PreviewPacing", trv::BM_PreviewPacing)
            ->Args({rate, 10})
            ->ArgNames({"fps", "s"})
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
