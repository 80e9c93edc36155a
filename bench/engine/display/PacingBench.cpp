// The preview's pacing: the display worker fed 1080p frames at 15, 30 and
// 60 frames per second for 10 s. The stream into the synchronised sink should
// run at 60 samples per second whatever the feed ("samples_per_s"), and a
// frame should reach a sample within two sample periods ("delay_p99_ms", from
// the worker's hand-over of the converted frame to the stream, taken when the
// frame comes back from the worker, to the first sample that carries it;
// "p99_over_2_periods" is that over 33.3 ms).
#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/LoopGuiDispatcher.h"
#include "engine/display/DisplayThread.h"
#include "trvapi32_props.h"

namespace trv {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr double kSamplePeriodMs = 1000.0 / 60.0;

// Counts samples and notes when each numbered frame first reached one. The
// frame number sits in the first pixel; the surface reads it in the GUI
// thread through the graph's repaint.
class TimingSurface final : public PreviewSurface {
public:
    explicit TimingSurface(GuiDispatcher& gui) : gui_(gui) {}

    void SampleReady() override
    {
        const Clock::time_point at = Clock::now();
        samples.fetch_add(1);
        gui_.post([this, at] {
            if (repaint) {
                arrival_ = at;
                repaint();
            }
        });
    }

    void Present(const PreviewImage& image) override
    {
        // B, G, R of pixel 0 hold (mark, number high, number low).
        if (image.pixels[0] != 0x5A)
            return;
        const uint32_t number = image.pixels[2] | static_cast<uint32_t>(image.pixels[1]) << 8;
        std::lock_guard<std::mutex> guard(lock);
        firstSeen.try_emplace(number, arrival_);
    }

    std::function<void()> repaint;  // set and used in the GUI thread
    std::atomic<int64_t> samples{0};
    std::mutex lock;
    std::map<uint32_t, Clock::time_point> firstSeen;

private:
    GuiDispatcher& gui_;
    Clock::time_point arrival_;
};

std::unique_ptr<FrameDescriptor> NewFrame()
{
    auto frame = std::make_unique<FrameDescriptor>();
    frame->AllocateBuffers(kWidth, kHeight, kWidth * kHeight * 3, PIXEL_FORMAT_RGB24);
    std::fill_n(frame->pixels24, static_cast<size_t>(kWidth) * kHeight * 3, 0x40);
    frame->pixelFormat = PIXEL_FORMAT_RGB24;
    frame->bitsPerPixel = 24;
    return frame;
}

// range: frames per second fed, seconds measured.
void BM_PreviewPacing(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const auto measured = std::chrono::seconds(state.range(1));
    for (auto _ : state) {
        LoopGuiDispatcher gui;
        TimingSurface surface(gui);
        FrameQueue home, free;
        std::vector<std::unique_ptr<FrameDescriptor>> frames;
        std::map<uint32_t, Clock::time_point> delivered;
        std::atomic<bool> measuring{false}, stop{false};
        // A frame comes home right after the worker delivered it.
        std::thread collector([&] {
            while (!stop.load())
                if (FrameDescriptor* frame = home.Pop(50)) {
                    const Clock::time_point at = Clock::now();
                    if (measuring.load())
                        delivered[frame->pixels24[0] | static_cast<uint32_t>(frame->pixels24[1]) << 8] = at;
                    free.Push(frame);
                }
        });
        {
            DisplayThread display(&gui);
            display.SetOutputQueue(&home);
            display.SetRenderWindowClosure([&](std::function<void()> repaint) {
                surface.repaint = std::move(repaint);
                display.SetRenderWindow(&surface);
            });
            display.Start([] {});

            const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
            Clock::time_point next = Clock::now();
            Clock::time_point begin{}, end{};
            int64_t samplesAtBegin = 0;
            const auto warmUp = std::chrono::seconds(1);
            const Clock::time_point start = Clock::now();
            for (uint32_t number = 1;; ++number) {
                std::this_thread::sleep_until(next);
                next += period;
                const Clock::time_point now = Clock::now();
                if (begin == Clock::time_point{} && now - start >= warmUp) {
                    begin = now;
                    samplesAtBegin = surface.samples.load();
                    measuring.store(true);
                }
                if (begin != Clock::time_point{} && now - begin >= measured) {
                    end = now;
                    break;
                }
                FrameDescriptor* frame = free.Pop(0);
                if (!frame) {
                    frames.push_back(NewFrame());
                    frame = frames.back().get();
                }
                frame->pixels24[0] = static_cast<uint8_t>(number);  // R: number low
                frame->pixels24[1] = static_cast<uint8_t>(number >> 8);
                frame->pixels24[2] = 0x5A;
                frame->flags = uint32_t{FRAME_MODE_LIVE} | FRAME_KIND_VIDEO;
                display.InputQueue()->Push(frame);
            }
            const int64_t samples = surface.samples.load() - samplesAtBegin;
            state.counters["samples_per_s"] =
                static_cast<double>(samples) / std::chrono::duration<double>(end - begin).count();
            measuring.store(false);
            display.Stop();
            // Samples still arriving must not reach a graph that is going.
            gui.invokeSync([&] { surface.repaint = nullptr; });
        }
        stop.store(true);
        collector.join();
        std::vector<double> delays;
        {
            std::lock_guard<std::mutex> guard(surface.lock);
            for (const auto& [number, at] : delivered) {
                const auto seen = surface.firstSeen.find(number);
                if (seen != surface.firstSeen.end())
                    delays.push_back(std::chrono::duration<double, std::milli>(seen->second - at).count());
            }
        }
        std::sort(delays.begin(), delays.end());
        const auto percentile = [&](double p) {
            return delays.empty() ? 0.0 : delays[std::min(delays.size() - 1, static_cast<size_t>(p * delays.size()))];
        };
        state.counters["fed_per_s"] = rate;
        state.counters["frames_seen"] = static_cast<double>(delays.size()) / std::max<size_t>(delivered.size(), 1);
        state.counters["delay_p50_ms"] = percentile(0.5);
        state.counters["delay_p99_ms"] = percentile(0.99);
        state.counters["p99_over_2_periods"] = percentile(0.99) / (2 * kSamplePeriodMs);
        while (home.Pop(0) || free.Pop(0)) {}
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
