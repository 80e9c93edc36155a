// The engine against libTRVAPI32.so on a bench with the model's fast clock,
// its GUI thread a loop of its own: select the HDMI input, capture, compare
// each frame with the previous one on the card, record two seconds of WAV
// that sox reads back, capture link events and shut down. AddressSanitizer
// sees every frame and block freed once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioGrabThread.h"
#include "engine/core/LoopGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"
#include "engine/display/DisplayThread.h"
#include "engine/events/EventGrabThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/trvcore/TRVCore.h"
#include "tests/support/SafetyNet.h"
#include "trvapi32.h"

namespace {

std::string Shell(const std::string& command)
{
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            text += buffer;
        ::pclose(p);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class Headless : public ::testing::Test {
protected:
    // Runs fn in the GUI thread, where every engine operation belongs.
    template <class F>
    auto Gui(F fn)
    {
        decltype(fn()) result{};
        gui.invokeSync([&] { result = fn(); });
        return result;
    }
    void GuiDo(const std::function<void()>& fn) { gui.invokeSync(fn); }

    // Polls a condition in the GUI thread until it holds or the safety net runs out.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = testsupport::kSafetyNet)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!Gui(done)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    trv::LoopGuiDispatcher gui;
    trv::ScopedGuiDispatcher scopedGui{&gui};
    trv::RecordingUiPrompts prompts;
    trv::ScopedUiPrompts scopedPrompts{&prompts};
};

TEST_F(Headless, CaptureCompareRecordAndEventsThenACleanShutdown)
{
    std::unique_ptr<trv::TRVCore> core;
    bool ended = false;
    GuiDo([&] {
        core = std::make_unique<trv::TRVCore>();
        core->StartInit([&] { ended = true; });
    });
    ASSERT_TRUE(Until([&] { return ended && core->InitFinished(); }));
    ASSERT_TRUE(Gui([&] { return core->EngineReady(); }));
    ASSERT_EQ(Gui([&] { return core->GetDeviceCount(); }), 1);

    bool eventsOpened = false;
    GuiDo([&] {
        core->EventGrab()->onSourceOpened = [&] { eventsOpened = true; };
        // No window: the display worker streams into the graph's fake sink.
        trv::DisplayThread* display = core->Display();
        display->SetRenderWindowClosure([display](std::function<void()>) { display->SetRenderWindow(nullptr); });
        core->StartWorkers(nullptr);
        for (const trv::InputDescriptor& in : core->GetDevice(0)->inputs)
            if (in.inputType == INPUT_TYPE_HDMI)
                core->SelectInput(0, in.index);
    });
    ASSERT_TRUE(Until(
        [&] { return core->SelectedInput() && (core->Grab()->Thread()->State() & trv::GRAB_STATE_SOURCE_OPEN); }));
    GuiDo([&] {
        core->Grab()->SetCountersCallback([] {});
        core->Grab()->EnableCapture();
    });
    ASSERT_TRUE(Until([&] { return core->Grab()->Capturing() && core->Grab()->FramesCaptured() > 3; }));

    // The card compares each frame of the still picture with the one before.
    ASSERT_TRUE(Gui([&] { return core->StartCompare(true, false, false, false, false, -1, 0xFFFF, 0xFFFF, 0xFFFF); }));
    ASSERT_TRUE(Until([&] { return core->Grab()->GetCrcCounters().framesCounted >= 10; }));
    const trv::CrcCounters counted = Gui([&] { return core->Grab()->GetCrcCounters(); });
    EXPECT_EQ(counted.failedTotal, 0);
    GuiDo([&] { core->StopCompare(); });

    // Two seconds of eight channels at 48 kHz.
    const std::string folder = std::filesystem::temp_directory_path() / ("trv_headless_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/take.wav";
    GuiDo([&] { core->StartRecording(false, 0, 0, -1, "", "", true, file); });
    const int64_t blocks = 2 * 48000 / 4096 + 1;
    ASSERT_TRUE(Until([&] { return core->AudioGrab()->BytesCaptured() >= blocks * 131200; }));
    GuiDo([&] { core->StopRecording(); });
    ASSERT_TRUE(Until([&] {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> header(68);
        return in.read(header.data(), 68) && (header[64] | header[65] | header[66] | header[67]) != 0;
    }));
    EXPECT_EQ(Shell("soxi -c '" + file + "'"), "8");
    EXPECT_EQ(Shell("soxi -r '" + file + "'"), "48000");
    EXPECT_GE(std::stod(Shell("soxi -D '" + file + "'")), 2.0);
    EXPECT_EQ(std::stoull(Shell("soxi -s '" + file + "'")), (std::filesystem::file_size(file) - 68) / 16);
    // sox reads every sample: its statistics see the 500 Hz tone of channel 1 at full swing.
    const std::string stats = Shell("sox '" + file + "' -n remix 1 stat 2>&1 | grep 'Maximum amplitude'");
    EXPECT_NE(stats.find("0.36"), std::string::npos) << stats;

    // Link events of the timeline.
    ASSERT_TRUE(Until([&] { return eventsOpened; }));
    GuiDo([&] { core->EventGrab()->StartCapture(); });
    ASSERT_TRUE(Until([&] { return core->GetEventCount() >= 5; }));
    const trv::LinkEventRecord first = Gui([&] { return core->GetEvent(0); });
    const trv::LinkEventRecord second = Gui([&] { return core->GetEvent(1); });
    EXPECT_EQ(first.code, 131);
    EXPECT_EQ(first.timestamp, 0u);
    EXPECT_EQ(second.timestamp, 195u) << "50 ms in ticks of 0.256 ms, rounded to whole ticks";

    GuiDo([&] {
        core->EventGrab()->StopCapture();
        core->CloseDevice();
        core->StopWorkers();
        core.reset();
    });
    EXPECT_TRUE(prompts.Prompts().empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
