// Frames per second of the engine's video ring in record mode (every frame,
// no skip) from a 1080p60 RGB24 model card on the fast clock, beside the same
// capture through the exported API alone, the two taken in turns in each
// round ("x_api": the ring's rate over the API's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CaptureBenchSupport.h"
#include "device/plx/PlxBackend.h"
#include "engine/core/LoopGuiDispatcher.h"
#include "engine/core/RecordingUiPrompts.h"
#include "engine/display/DisplayThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/records/RecordFormat.h"
#include "engine/trvcore/TRVCore.h"
#include "sim/core/Bench.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWindow = std::chrono::milliseconds(100);

int HdmiInput()
{
    int type = 0;
    for (int input = 0; TRVAPI_Device_EnumInputs(0, input, &type) == 0; ++input)
        if (type == INPUT_TYPE_HDMI)
            return input;
    return -1;
}

struct Engine {
    trv::LoopGuiDispatcher gui;
    trv::ScopedGuiDispatcher scopedGui{&gui};
    trv::RecordingUiPrompts prompts;
    trv::ScopedUiPrompts scopedPrompts{&prompts};
    std::unique_ptr<trv::TRVCore> core;

    bool Until(const std::function<bool()>& done)
    {
        const auto end = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            bool ok = false;
            gui.invokeSync([&] { ok = done(); });
            if (ok)
                return true;
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Engine()
    {
        gui.invokeSync([&] {
            if (core) {
                core->CloseDevice();
                core->StopWorkers();
                core.reset();
            }
        });
    }
};

// Starts the ring recording every frame.
bool StartRecording(Engine& e, const std::string& folder)
{
    trv::GrabThread* grab = e.core->Grab();
    e.gui.invokeSync([&] { e.core->SelectInput(0, HdmiInput()); });
    // Record mode starts only from a live capture of the same pixel format.
    if (!e.Until([&] { return (grab->Thread()->State() & trv::GRAB_STATE_SOURCE_OPEN) != 0; }))
        return false;
    e.gui.invokeSync([&] { grab->EnableCapture(); });
    if (!e.Until([&] { return (grab->Thread()->State() & trv::GRAB_STATE_LIVE) != 0; }))
        return false;
    e.gui.invokeSync(
        [&] { e.core->StartRecording(true, trv::RECORD_FORMAT_RAW24, 0, -1, folder + "/frame", "", false, ""); });
    return e.Until([&] { return (grab->Thread()->State() & trv::GRAB_STATE_RECORDING) != 0; });
}

// Frames the ring delivered in one window.
int64_t RingFrames(trv::GrabThread& grab)
{
    const int32_t f0 = grab.FramesCaptured();
    std::this_thread::sleep_for(kWindow);
    return grab.FramesCaptured() - f0;
}

// Blocks a plain client reads from the same running capture in one window,
// the grab worker held between two steps meanwhile.
int64_t ApiBlocks(trv::GrabThread& grab, int size, std::vector<uint8_t>& block)
{
    int64_t blocks = 0;
    grab.Thread()->Pause();
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < kWindow) {
        int status = 0;
        if (TRVAPI_Capture_GetBlock(grab.SourceHandle(), size, block.data(), &status, nullptr) == size)
            ++blocks;
    }
    grab.Thread()->Resume();
    return blocks;
}

void BM_RecordRing(benchmark::State& state)
{
    char dir[] = "/tmp/trv-ring-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no state folder");
        return;
    }
    struct RemoveDir {
        const char* path;
        ~RemoveDir() { std::filesystem::remove_all(path); }
    } removeDir{dir};
    sim::BenchOptions options;
    options.stateDir = dir;
    auto bench = sim::Bench::FromJson(benchsupport::CaptureBenchJson(1), options);
    ScopedPlxBackend backend(bench);
    static int run = 0;
    const std::string ipc = "trvbenchring" + std::to_string(getpid()) + "_" + std::to_string(++run) + "_";
    setenv("TRV_IPC_NAMESPACE", ipc.c_str(), 1);
    const std::string frames = std::string(dir) + "/frames";
    std::filesystem::create_directories(frames);

    Engine e;
    bool ended = false;
    e.gui.invokeSync([&] {
        e.core = std::make_unique<trv::TRVCore>();
        e.core->StartInit([&] { ended = true; });
    });
    if (!e.Until([&] { return ended && e.core->InitFinished() && e.core->EngineReady(); })) {
        state.SkipWithError("engine not ready");
        return;
    }
    e.gui.invokeSync([&] {
        // No preview window: the display worker streams into the graph's
        // fake sink and passes every frame on.
        if (trv::DisplayThread* display = e.core->Display())
            display->SetRenderWindowClosure([display](std::function<void()>) { display->SetRenderWindow(nullptr); });
        e.core->StartWorkers(nullptr);
    });

    if (!StartRecording(e, frames)) {
        state.SkipWithError("recording did not start");
        return;
    }
    trv::GrabThread& grab = *e.core->Grab();
    int size = 0;
    TRVAPI_Property_Get(grab.SourceHandle(), PROP_BLOCK_SIZE, 4, &size);
    std::vector<uint8_t> block(static_cast<std::size_t>(size));
    int64_t api = 0, ring = 0, windows = 0;
    for (auto _ : state) {
        // In turns, so both see the same load of the machine.
        ring += RingFrames(grab);
        api += ApiBlocks(grab, size, block);
        ++windows;
        // The recorded files go at once, so they never pile up in memory or on disk.
        state.PauseTiming();
        std::error_code error;
        for (const auto& file : std::filesystem::directory_iterator(frames, error))
            std::filesystem::remove(file.path(), error);
        state.ResumeTiming();
    }
    e.gui.invokeSync([&] { e.core->StopRecording(); });
    const double seconds = std::chrono::duration<double>(kWindow).count() * static_cast<double>(windows);
    state.counters["api_frames_per_s"] = static_cast<double>(api) / seconds;
    state.counters["ring_frames_per_s"] = static_cast<double>(ring) / seconds;
    state.counters["x_api"] = api > 0 ? static_cast<double>(ring) / static_cast<double>(api) : 0;
}

BENCHMARK(BM_RecordRing)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
