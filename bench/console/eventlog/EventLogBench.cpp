// The event list's cost must follow the new or visible rows, not the rows
// held: one refresh of 1,000 new events and one paint of the grid, each with
// 200,000 rows held against the same work with 1,000 rows held in the same
// run. "ratio" is the median over the rounds of that cost ratio (goal: at
// most 1.5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <chrono>
#include <memory>

#include "MemoryEventEngine.h"
#include "bench/support/Ratio.h"
#include "console/eventlog/TEventLog.h"
#include "console/eventlog/TextGrid.h"

namespace {

using namespace trv;
using namespace trv::console;
using Clock = std::chrono::steady_clock;

constexpr int kNew = 1000;

// A window whose list already shows `held` events.
struct Log {
    explicit Log(int held)
    {
        form = std::make_unique<TEventLog>();
        form->AttachEventGrabber(&engine);
        form->resize(1000, 700);
        form->show();
        Append(held);
        form->UpdateTimerEV();
        QApplication::processEvents();
    }
    void Append(int n)
    {
        const std::vector<uint8_t> avi{0x82, 0x02, 0x0D, 0x87, 0x5E, 0xA8, 0x9B, 0x10, 0x71,
                                       0x02, 0x01, 0x38, 0x04, 0x00, 0x00, 0x80, 0x07};
        for (int i = 0; i < n; ++i, ++next) {
            if (next % 4 == 0)
                engine.Append(EVENT_AVI_INFOFRAME, avi, next);
            else
                engine.Append(EVENT_AUDIO_STATUS, {1, 2, 16, 0, 0x80, 0xBB, 0, 0}, next);
        }
    }
    // Paints the visible page at the end of the list into an image.
    void Paint(QImage& image)
    {
        TextGrid* grid = form->Grid();
        auto* bar = form->findChild<QScrollBar*>(QStringLiteral("SB_YScroll"));
        bar->setValue(bar->maximum());
        grid->render(&image);
    }

    MemoryEventEngine engine;
    std::unique_ptr<TEventLog> form;
    uint64_t next = 0;
};

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

constexpr double kGoalMax = 1.5;

void BM_RefreshOf1000NewEvents(benchmark::State& state)
{
    Log small(kNew), large(200000);
    benchsupport::RoundFigures costs;
    for (auto _ : state) {
        state.PauseTiming();
        small.Append(kNew);
        large.Append(kNew);
        auto start = Clock::now();
        small.form->UpdateTimerEV();
        const double smallSeconds = Seconds(start);
        state.ResumeTiming();
        start = Clock::now();
        large.form->UpdateTimerEV();
        costs.Add(Seconds(start) / smallSeconds);
    }
    costs.Report(state, 0, kGoalMax);
    state.SetItemsProcessed(state.iterations() * kNew);
}
// A fixed count keeps the rows held close to their nominal numbers.
BENCHMARK(BM_RefreshOf1000NewEvents)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PaintOfTheGrid(benchmark::State& state)
{
    Log small(kNew), large(200000);
    QImage image(small.form->Grid()->size(), QImage::Format_RGB32);
    benchsupport::RoundFigures costs;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = Clock::now();
        small.Paint(image);
        const double smallSeconds = Seconds(start);
        state.ResumeTiming();
        start = Clock::now();
        large.Paint(image);
        costs.Add(Seconds(start) / smallSeconds);
    }
    costs.Report(state, 0, kGoalMax);
}
BENCHMARK(BM_PaintOfTheGrid)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
