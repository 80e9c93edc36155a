#pragma once
#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"
#include "engine/display/DisplayThread.h"
#include "tests/engine/preview/RecordingSurface.h"
#include "tests/support/SafetyNet.h"
#include "trvapi32_props.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace trv::testing {

// Serves the worker's GUI calls until done() holds, and no further: a test
// sees what the worker queued after that. False only after the safety net.
inline bool ServeUntil(ManualGuiDispatcher& gui, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = testsupport::kSafetyNet)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        gui.processPending();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        gui.WaitForPending(std::chrono::milliseconds(2));
    }
}

struct StateReport {
    uint64_t changed;
    uint64_t state;
};

struct PostedMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// An 8-bit RGB frame whose pixel (x, y) is (x, y, x + y) mod 256.
inline std::unique_ptr<FrameDescriptor> PatternFrame(int32_t width, int32_t height, uint32_t flags,
                                                     int32_t colorSpace = COLOR_SPACE_RGB)
{
    auto frame = std::make_unique<FrameDescriptor>();
    frame->AllocateBuffers(width, height, width * height * 3, PIXEL_FORMAT_RGB24);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = frame->pixels24 + (static_cast<size_t>(y) * width + x) * 3;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x + y);
        }
    frame->pixelFormat = PIXEL_FORMAT_RGB24;
    frame->colorSpace = colorSpace;
    frame->bitsPerPixel = 24;
    frame->flags = flags;
    return frame;
}

// A display worker on a manual GUI thread (the test's thread) with a
// recording surface, listener and message sink; frames come back on `out`.
class DisplayFixture : public ::testing::Test {
public:
    explicit DisplayFixture(PreviewElements elements = {}) : elements_(elements) {}

    void SetUp() override
    {
        display = std::make_unique<DisplayThread>(&gui, &prompts, elements_);
        display->SetOutputQueue(&out);
        display->SetRenderWindowClosure([this](std::function<void()> repaint) {
            ++windowRequests;
            this->repaint = std::move(repaint);
            if (supplyWindow)
                display->SetRenderWindow(window);
        });
        display->SetSizeClosure([this](int32_t w, int32_t h) { sizes.push_back({w, h}); });
        display->SetPostMessage([this](uint32_t m, uintptr_t w, intptr_t l) { posted.push_back({m, w, l}); });
        display->AddStateListener(&Record, this, ~uint64_t{0});
    }

    void TearDown() override
    {
        display->Stop();
        display.reset();
        while (out.Pop(0)) {}
    }

    static void Record(void* self, const std::string&, uint64_t changed, uint64_t state)
    {
        static_cast<DisplayFixture*>(self)->reports.push_back({changed, state});
    }

    void StartDisplay()
    {
        display->Start([this] { ++starts; });
    }

    // Pushes the frame and serves the worker until it comes out again.
    FrameDescriptor* PassThrough(FrameDescriptor* frame)
    {
        display->InputQueue()->Push(frame);
        FrameDescriptor* back = nullptr;
        EXPECT_TRUE(ServeUntil(gui, [&] { return (back = out.Pop(0)) != nullptr; }));
        return back;
    }

    // The number of reports whose changed bits include bit.
    int Pulses(uint64_t bit) const
    {
        int n = 0;
        for (const StateReport& r : reports)
            n += (r.changed & bit) && (r.state & bit) ? 1 : 0;
        return n;
    }

    ManualGuiDispatcher gui;
    RecordingUiPrompts prompts;
    FrameQueue out;
    RecordingSurface surface;
    PreviewSurface* window = &surface;
    bool supplyWindow = true;
    std::unique_ptr<DisplayThread> display;
    std::function<void()> repaint;
    int windowRequests = 0;
    int starts = 0;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    std::vector<PostedMessage> posted;
    std::vector<StateReport> reports;

private:
    PreviewElements elements_;
};

}  // namespace trv::testing
