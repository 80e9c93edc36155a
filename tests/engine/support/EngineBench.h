#pragma once
// A model bench behind the device library for engine tests: the library's and
// the engine's sleeps move a manual clock (so waits cost nothing), the GUI
// thread is the test's own (ManualGuiDispatcher) and every box is recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/GenericThread.h"
#include "engine/display/DisplayThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/trvcore/TRVCore.h"
#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"
#include "engine/core/UiPrompts.h"
#include "platform/clock/Sleeper.h"
#include "platform/clock/testing/ManualTime.h"
#include "sim/core/Bench.h"
#include "tests/engine/support/ServeUntil.h"
#include "tests/sim/core/SimTestSupport.h"
#include "trvapi32.h"

namespace enginetest {

// Manual time whose sleeps advance it at once and give the processor away
// briefly, so idle workers do not spin. A yield (0 ms) moves time on by
// 1 ms, so a worker polling for the next frame sees it arrive.
class PacedTime final : public trv::Sleeper, public trv::Clock {
public:
    void sleepFor(std::chrono::milliseconds ms) override
    {
        time_.advance(ms.count() > 0 ? ms : std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::microseconds(ms.count() >= 10 ? 500 : 50));
    }
    std::chrono::steady_clock::time_point now() override { return time_.now(); }
    void advance(std::chrono::milliseconds ms) { time_.advance(ms); }
    std::chrono::milliseconds elapsed() const { return time_.elapsed(); }

private:
    trv::ManualTime time_;
};

// Bench entries of a burst that overflows the card's event FIFO: nine
// events of 59 data bytes (16 words each, 144 in all against its 128) with
// this code, at atMs and then every everyMs, each entry led by a comma.
inline std::string OverflowingBurst(int code, int atMs, int everyMs)
{
    std::string data = "0";
    for (int i = 1; i < 59; ++i)
        data += "," + std::to_string(i);
    std::string burst;
    for (int i = 0; i < 9; ++i)
        burst += R"(, { "code": )" + std::to_string(code) + R"(, "at": )" + std::to_string(atMs) + R"(, "every": )" +
                 std::to_string(everyMs) + R"(, "data": [)" + data + "] }";
    return burst;
}

class EngineBench : public ::testing::Test {
protected:
    void UseBench(const std::string& json)
    {
        sim::BenchOptions options;
        options.stateDir = state_.path();
        options.clock = sim::SimClock::realtime();  // follows PacedTime through trv::Now
        bench_ =
            json.empty() ? sim::Bench::create(sim::DefaultBenchConfig(), options) : sim::Bench::fromJson(json, options);
        backend_ = std::make_unique<ScopedPlxBackend>(bench_);
    }

    bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = testsupport::kSafetyNet)
    {
        return enginetest::ServeUntil(gui_, done, limit);
    }

    // Runs the engine's init and waits for its end callback.
    void InitEngine(trv::TRVCore& core)
    {
        bool ended = false;
        core.StartInit([&] { ended = true; });
        ASSERT_TRUE(ServeUntil([&] { return ended && core.InitFinished(); }));
    }

    // Selects the input of that type of the engine's first device.
    static void SelectInputOfType(trv::TRVCore& core, int inputType)
    {
        ASSERT_GT(core.GetDeviceCount(), 0);
        for (const trv::InputDescriptor& in : core.GetDevice(0)->inputs) {
            if (in.inputType == inputType) {
                ASSERT_EQ(core.SelectInput(0, in.index), 0);
                return;
            }
        }
        FAIL() << "no input of type " << inputType;
    }

    // The engine ready and its workers capturing the first device's input of
    // that type, as the console starts them.
    void StartCapturing(trv::TRVCore& core, int inputType)
    {
        ASSERT_NO_FATAL_FAILURE(InitEngine(core));
        ASSERT_TRUE(core.EngineReady());
        StartWorkersWithoutWindow(core);
        ASSERT_NO_FATAL_FAILURE(SelectInputOfType(core, inputType));
        trv::GrabThread* grab = core.Grab();
        ASSERT_TRUE(ServeUntil([&] { return (grab->Thread()->State() & trv::GRAB_STATE_SOURCE_OPEN) != 0; }));
        grab->EnableCapture();
        ASSERT_TRUE(ServeUntil([&] { return grab->Capturing(); }));
    }

    // Starts the engine's workers for a run without a preview window: the
    // display worker streams into the graph's fake sink, so frames keep
    // going round the ring.
    static void StartWorkersWithoutWindow(trv::TRVCore& core)
    {
        if (trv::DisplayThread* display = core.Display())
            display->SetRenderWindowClosure([display](std::function<void()>) { display->SetRenderWindow(nullptr); });
        core.StartWorkers({});
    }

    // Moves the model's time on to `ms` from the bench's start, so a scripted
    // fault comes when the test is ready for it.
    void AdvanceModelTo(int64_t ms)
    {
        const int64_t now = bench_->clock().nowNs() / 1'000'000;
        ASSERT_LT(now, ms) << "the test took longer than its script allows";
        time_.advance(std::chrono::milliseconds(ms - now));
    }

    void TearDown() override
    {
        backend_.reset();
        TRVAPI_Uninitialize();
    }

    PacedTime time_;
    trv::ScopedTime scopedTime_{&time_, &time_};
    trv::ManualGuiDispatcher gui_;
    trv::ScopedGuiDispatcher scopedGui_{&gui_};
    trv::RecordingUiPrompts prompts_;
    trv::ScopedUiPrompts scopedPrompts_{&prompts_};
    simtest::TempStateDir state_;
    std::shared_ptr<sim::Bench> bench_;
    std::unique_ptr<ScopedPlxBackend> backend_;
};

}  // namespace enginetest
