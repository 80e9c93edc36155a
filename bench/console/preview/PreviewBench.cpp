// The live preview's drawing: one frame painted into the render control of the
// window at its default size, against a memcpy of the frame; and frames
// arriving in real time from another thread, of which nearly all must be
// painted.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <QApplication>

#include "bench/support/Ratio.h"
#include "console/video/RenderControl.h"

namespace {

using trv::console::RenderControl;

struct Frame {
    explicit Frame(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4)
    {
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 7);
    }
    trv::PreviewImage Image() const { return {pixels.data(), width, height, width * 4}; }
    int width, height;
    std::vector<uint8_t> pixels;
};

// The render control's size in the window's default client area with fit to
// window and the aspect kept (1920 x 1080 and 3840 x 2160 alike).
constexpr int kDefaultWidth = 772, kDefaultHeight = 434;

void BM_PaintOneFrame(benchmark::State& state)
{
    const Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    RenderControl render;
    render.resize(kDefaultWidth, kDefaultHeight);
    render.SetPaint([&] { render.Present(frame.Image()); });
    render.show();
    QApplication::processEvents();
    const int before = render.PresentedCount();
    render.repaint();
    if (render.PresentedCount() == before) {
        state.SkipWithError("the render control does not paint");
        return;
    }
    benchsupport::MemcpyBaseline memcpyFrame(frame.pixels.size());
    // A figure of at least 1/3: painting costs at most three copies of the frame.
    benchsupport::MeasureRatio(
        state, memcpyFrame, [&] { render.repaint(); }, 1.0 / 3.0);
}
BENCHMARK(BM_PaintOneFrame)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond);

// Frames announced at the source's rate for a second from the streaming
// side; the figure is painted over delivered frames.
void BM_RealTimeFrames(benchmark::State& state)
{
    const Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int rate = static_cast<int>(state.range(2));
    RenderControl render;
    render.resize(kDefaultWidth, kDefaultHeight);
    render.SetPaint([&] { render.Present(frame.Image()); });
    render.show();
    QApplication::processEvents();
    double ratio = 0;
    for (auto _ : state) {
        const int before = render.PresentedCount();
        std::atomic<bool> done{false};
        std::thread stream([&] {
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; i < rate; ++i) {
                next += std::chrono::microseconds(1'000'000 / rate);
                std::this_thread::sleep_until(next);
                render.SampleReady();
            }
            done.store(true);
        });
        while (!done.load())
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        stream.join();
        QApplication::processEvents();
        ratio = static_cast<double>(render.PresentedCount() - before) / rate;
    }
    state.counters["ratio"] = ratio;
    state.counters["goal_min"] = 0.95;
}
BENCHMARK(BM_RealTimeFrames)
    ->Args({1920, 1080, 60})
    ->Args({3840, 2160, 30})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
