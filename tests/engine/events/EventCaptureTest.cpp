// Link events from a model source's timeline through the event grab worker
// into the engine's list: codes, data and time stamps across many rollovers
// of the card's 18-bit time.
#include <gtest/gtest.h>

#include <vector>

#include "engine/events/EventGrabThread.h"
#include "engine/trvcore/TRVCore.h"
#include "tests/engine/support/EngineBench.h"

namespace {

class EventCapture : public enginetest::EngineBench {};

TEST_F(EventCapture, RecordsCarryTheTimelineOnOneTimeBase)
{
    // A tick of 100 ns wraps the 18-bit time every 26.2 ms: an event every
    // 50 ms comes after one or two rollovers.
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": {
        "mode": "640x480p60", "tickNs": 100,
        "events": [ { "code": 131, "at": 0, "every": 50, "data": [1, 2, 3, 4, 5, 6] } ] } } } ] })");
    trv::TRVCore core;
    ASSERT_NO_FATAL_FAILURE(InitEngine(core));
    ASSERT_TRUE(core.EngineReady());
    trv::EventGrabThread* events = core.EventGrab();
    bool opened = false, started = false;
    events->onSourceOpened = [&] { opened = true; };
    events->onCaptureStarted = [&] { started = true; };
    core.StartWorkers(nullptr);
    ASSERT_NO_FATAL_FAILURE(SelectInputOfType(core, INPUT_TYPE_HDMI));
    ASSERT_TRUE(ServeUntil([&] { return opened; }));
    events->StartCapture();
    ASSERT_TRUE(ServeUntil([&] { return started && core.GetEventCount() >= 12; }));
    events->StopCapture();

    const int count = core.GetEventCount();
    for (int i = 0; i < count; ++i) {
        const trv::LinkEventRecord e = core.GetEvent(i);
        ASSERT_EQ(e.code, 131) << "no rollover is listed, event " << i;
        EXPECT_EQ(e.dataLength, 6);
        EXPECT_EQ(std::vector<uint8_t>(e.data.begin(), e.data.begin() + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
        // 50 ms apart in ticks of 100 ns, from the first event on.
        EXPECT_EQ(e.timestamp, 500000u * static_cast<uint64_t>(i)) << "event " << i;
    }
    core.CloseDevice();
    core.StopWorkers();
}

}  // namespace
