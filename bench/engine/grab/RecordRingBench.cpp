// Frames per second of the engine's video ring in record mode (every frame
// written as a RAW file, no skip) from a 1080p60 RGB24 model card on the fast
// clock, beside the same capture through the exported API alone and beside
// the file writes alone, all three taken in turns in each round so that they
// see the same load of the machine.
//
// The recording goes to a tmpfs folder (in /dev/shm when it can), so the
// figure is the engine's and not the disk's: on the build machine's disk a
// plain writer of the same files manages about 60 a second, far below the
// API. Counters:
//   ratio             the ring's rate over the API's (goal 0.9)
//   x_write           the ring's rate over that of writing the same files one
//                     write() each from one buffer to the same folder: what
//                     recording every frame costs at the least (goal 0.9,
//                     x_write_goal_min)
//   faults_per_frame  minor page faults of the process per recorded frame
//                     while the ring runs (new frame buffers, first touch)
//   frames            frames the ring held at the end
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/CaptureBenchSupport.h"
#include "bench/support/EngineBenchSupport.h"
#include "bench/support/ModelBenchRun.h"
#include "bench/support/Ratio.h"
#include "engine/core/LoopGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"
#include "engine/display/DisplayThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/records/RecordFormat.h"
#include "engine/save/SaverThread.h"
#include "engine/trvcore/TRVCore.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWindow = std::chrono::milliseconds(100);

// Starts the ring recording every frame.
bool StartRecording(benchsupport::BenchEngine& e, const std::string& folder)
{
    trv::GrabThread* grab = e.core->Grab();
    e.gui.invokeSync([&] { e.core->SelectInput(0, benchsupport::HdmiInput()); });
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

struct RingWindow {
    int64_t captured = 0;  // frames the grab worker read
    int64_t recorded = 0;  // files the save worker wrote
    int64_t faults = 0;    // minor page faults of the process meanwhile
};

int64_t MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// What the ring did in one window that starts with an empty folder.
RingWindow RingFrames(trv::GrabThread& grab, const std::string& folder)
{
    const int32_t f0 = grab.FramesCaptured();
    const int64_t faults0 = MinorFaults();
    std::this_thread::sleep_for(kWindow);
    RingWindow window;
    window.captured = grab.FramesCaptured() - f0;
    window.faults = MinorFaults() - faults0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::end(it);
         it.increment(error))
        ++window.recorded;
    return window;
}

// Blocks a plain client reads from the same running capture in one window.
int64_t ApiBlocks(trv::GrabThread& grab, int size, std::vector<uint8_t>& block)
{
    int64_t blocks = 0;
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < kWindow) {
        int status = 0;
        if (TRVAPI_Capture_GetBlock(grab.SourceHandle(), size, block.data(), &status, nullptr) == size)
            ++blocks;
    }
    return blocks;
}

// Files of one frame's RAW size written in one window, one write() each, as
// the save worker writes them.
int64_t FileWrites(const std::string& folder, const std::vector<uint8_t>& frame)
{
    int64_t files = 0;
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < kWindow) {
        const std::string name = folder + "/plain" + std::to_string(files % 16) + ".RAW";
        const int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        const bool written = ::write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
        ::close(fd);
        if (!written)
            break;
        ++files;
    }
    return files;
}

// Removes what the ring recorded, so files never pile up in memory.
void ClearFolder(const std::string& folder)
{
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove(file.path(), error);
}

void BM_RecordRing(benchmark::State& state)
{
    // tmpfs where the machine lets us, else the temporary folder (the
    // "tmpfs" counter says which).
    benchsupport::ModelBenchRun model(benchsupport::CaptureBenchJson(1), "ring", {"/dev/shm", "/tmp"});
    if (!model.Ready()) {
        state.SkipWithError("no state folder");
        return;
    }
    const std::string& dir = model.Folder();
    const std::string frames = dir + "/frames";
    std::filesystem::create_directories(frames);

    benchsupport::BenchEngine e;
    if (!e.Init()) {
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
    // A RAW file: 12 bytes of header and the 24-bit picture.
    std::vector<uint8_t> file(12 + static_cast<std::size_t>(grab.Width()) * static_cast<std::size_t>(grab.Height()) * 3,
                              0x5A);
    trv::SaverThread& saver = *e.core->Saver();
    benchsupport::RoundFigures overApi, overWrite;
    int64_t api = 0, captured = 0, recorded = 0, written = 0, faults = 0, windows = 0;
    // A round: a window of the ring, then the API and the plain writer with
    // the ring held and drained. Without `count` it only warms up.
    const auto round = [&](bool count) {
        const RingWindow ringWindow = RingFrames(grab, frames);
        const auto ringFrames = static_cast<double>(ringWindow.recorded);
        // The other two run with the grab worker held and the frames it
        // delivered written, so the save worker does not share their window.
        grab.Thread()->Pause();
        e.Until([&] { return saver.InputQueue()->Count() == 0 && !saver.Busy(); });
        ClearFolder(frames);
        const int64_t apiBlocks = ApiBlocks(grab, size, block);
        const int64_t files = FileWrites(frames, file);
        ClearFolder(frames);
        grab.Thread()->Resume();
        if (!count)
            return;
        ++windows;
        captured += ringWindow.captured;
        recorded += ringWindow.recorded;
        faults += ringWindow.faults;
        api += apiBlocks;
        written += files;
        if (apiBlocks > 0)
            overApi.Add(ringFrames / static_cast<double>(apiBlocks));
        if (files > 0)
            overWrite.Add(ringFrames / static_cast<double>(files));
    };
    // The ring grows its frames while capture outruns the writer; the first
    // rounds make them, so that the measured ones see the steady state.
    for (int i = 0; i < 3; ++i)
        round(false);
    for (auto _ : state) {
        round(true);
        state.SetIterationTime(std::chrono::duration<double>(kWindow).count());
    }
    while (windows < benchsupport::kMinRounds)
        round(true);
    const int32_t heldFrames = grab.FramesInExistence();
    e.gui.invokeSync([&] { e.core->StopRecording(); });
    const double seconds = std::chrono::duration<double>(kWindow).count() * static_cast<double>(windows);
    state.counters["api_frames_per_s"] = seconds > 0 ? static_cast<double>(api) / seconds : 0;
    state.counters["ring_frames_per_s"] = seconds > 0 ? static_cast<double>(recorded) / seconds : 0;
    state.counters["captured_frames_per_s"] = seconds > 0 ? static_cast<double>(captured) / seconds : 0;
    state.counters["write_files_per_s"] = seconds > 0 ? static_cast<double>(written) / seconds : 0;
    state.counters["x_write"] = overWrite.Median();
    state.counters["x_write_goal_min"] = 0.9;
    state.counters["faults_per_frame"] = recorded > 0 ? static_cast<double>(faults) / static_cast<double>(recorded) : 0;
    state.counters["frames"] = heldFrames;
    state.counters["tmpfs"] = dir.starts_with("/dev/shm") ? 1 : 0;
    overApi.Report(state, 0.9);
}

// No minimum time of its own: each round takes three windows, so the
// runner's default gives a handful of rounds and a smoke run the five that
// the median needs.
BENCHMARK(BM_RecordRing)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
