// The live preview from the display worker to the painted picture, offscreen:
// numbered frames fed to the worker at the source's rate go through the real
// graph (the frame source into the synchronised sink) to the render control's
// paint, at the render control's size in the window's default client area,
// as the console runs it. "RealTime" is the share of delivered frames that
// were painted at least once; "PaintOneFrame" is a memcpy of the picture
// over one paint of the newest sample into the render control.
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include <QApplication>
#include <gst/gst.h>

#include "bench/engine/display/FrameFeed.h"
#include "bench/support/Ratio.h"
#include "console/forms/QtGuiDispatcher.h"
#include "console/video/RenderControl.h"

namespace {

using benchsupport::Clock;
using trv::console::RenderControl;

// The render control's size in the window's default client area with fit to
// window and the aspect kept (1920 x 1080 and 3840 x 2160 alike).
constexpr int kDefaultWidth = 772, kDefaultHeight = 434;

void ServeFor(std::chrono::milliseconds span)
{
    const Clock::time_point end = Clock::now() + span;
    while (Clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 2);
}

// The render control as the graph's surface, noting which frame each painted
// picture carries on its way through.
class PaintTap final : public trv::PreviewSurface {
public:
    explicit PaintTap(RenderControl& render) : render_(render) {}
    void SampleReady(bool newPicture) override { render_.SampleReady(newPicture); }
    void Present(const trv::PreviewImage& image) override
    {
        if (const auto number = benchsupport::FrameNumberOf(image))
            painted.insert(*number);
        render_.Present(image);
    }
    std::set<uint32_t> painted;  // GUI thread only

private:
    RenderControl& render_;
};

// The whole path, up and streaming numbered frames at `rate`.
class PreviewPath {
public:
    PreviewPath(int width, int height, int rate) : feed_(width, height, rate), tap_(render_), display_(&gui_)
    {
        render_.resize(kDefaultWidth, kDefaultHeight);
        render_.show();
        display_.SetPreviewSize(kDefaultWidth, kDefaultHeight);
        display_.SetRenderWindowClosure([this](std::function<void()> repaint) {
            render_.SetPaint(std::move(repaint));
            display_.SetRenderWindow(&tap_);
        });
        feed_.Start(display_);
        display_.Start([] {});
    }
    ~PreviewPath()
    {
        feed_.StopFeeding();
        display_.Stop();
        // No sample may reach the control once it goes.
        display_.Graph().ReleaseAll();
        render_.SetPaint(nullptr);
    }
    // Serves the GUI until a numbered frame was painted; false after 10 s.
    bool WaitForPictures()
    {
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
        while (tap_.painted.empty() && Clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        return !tap_.painted.empty();
    }

    benchsupport::FrameFeed& Feed() { return feed_; }
    RenderControl& Render() { return render_; }
    const std::set<uint32_t>& Painted() const { return tap_.painted; }

private:
    trv::console::QtGuiDispatcher gui_;
    RenderControl render_;
    benchsupport::FrameFeed feed_;
    PaintTap tap_;
    trv::DisplayThread display_;
};

// range: width, height, frames per second.
void BM_RealTime(benchmark::State& state)
{
    PreviewPath path(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                     static_cast<int>(state.range(2)));
    if (!path.WaitForPictures()) {
        state.SkipWithError("no frame reached the render control");
        return;
    }
    // Start-up, negotiation and first touch are over once pictures flow.
    ServeFor(std::chrono::milliseconds(500));
    double share = 0;
    size_t deliveredCount = 0;
    for (auto _ : state) {
        path.Feed().SetMeasuring(true);
        ServeFor(std::chrono::seconds(3));
        path.Feed().SetMeasuring(false);
        // The frames delivered last still reach their paint.
        ServeFor(std::chrono::milliseconds(200));
        const auto delivered = path.Feed().Delivered();
        size_t painted = 0;
        for (const auto& entry : delivered)
            painted += path.Painted().count(entry.first);
        deliveredCount = delivered.size();
        share = deliveredCount ? static_cast<double>(painted) / static_cast<double>(deliveredCount) : 0;
    }
    state.counters["delivered"] = static_cast<double>(deliveredCount);
    state.counters["feed_missed"] = static_cast<double>(path.Feed().Missed());
    benchsupport::ReportRatio(state, share, 1, 0.95);
}

void BM_PaintOneFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    PreviewPath path(width, height, 30);
    if (!path.WaitForPictures()) {
        state.SkipWithError("no frame reached the render control");
        return;
    }
    path.Feed().StopFeeding();
    ServeFor(std::chrono::milliseconds(100));
    RenderControl& render = path.Render();
    const int before = render.PresentedCount();
    render.repaint();
    if (render.PresentedCount() == before) {
        state.SkipWithError("the render control does not paint");
        return;
    }
    benchsupport::MemcpyBaseline memcpyPicture(static_cast<size_t>(kDefaultWidth) * kDefaultHeight * 4);
    memcpyPicture();
    // At least 1/3: painting costs at most three copies of the picture.
    benchsupport::MeasureRatio(
        state, memcpyPicture, [&] { render.repaint(); }, 1.0 / 3.0);
}

BENCHMARK(BM_RealTime)
    ->Args({1920, 1080, 60})
    ->Args({3840, 2160, 30})
    ->ArgNames({"w", "h", "fps"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_PaintOneFrame)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->ArgNames({"w", "h"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // The frame source of this build tree, whatever GST_PLUGIN_PATH says.
    gst_init(nullptr, nullptr);
    gst_registry_scan_path(gst_registry_get(), FILTER_PLUGIN_DIR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
