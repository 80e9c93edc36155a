// Link events from a model source's timeline through the event grab worker
// into the engine's list: codes, data and time stamps across many rollovers
// of the card's 18-bit time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/EventGrabThread.h"
#include "engine/trvcore/TRVCore.h"
#include "tests/engine/support/EngineBench.h"

namespace {

// Only the event worker runs. Each sleep of a worker moves the paced time on,
// so on a busy machine the idle video and audio workers would carry the
// model's time past a FIFO's worth of events before the event worker got
// to read them; the event path shares nothing with theirs.
class EventCapture : public enginetest::EngineBench {
protected:
    static void StartEventWorker(trv::TRVCore& core) { core.EventGrab()->Start(); }
};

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
    StartEventWorker(core);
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
    core.EventGrab()->StopThread();
}

// Every 20 ms (78 ticks of 0.256 ms) a burst of nine events of 16 words
// each: more than the card's FIFO of 128 words holds, so every burst
// overflows it. The worker counts the overflows, restarts the capture, and
// its time stamps go on from where they were: each is a whole number of
// bursts after the first event, also across the wrap of the card's 18-bit
// time at 67.1 s of model time, which the capture is started before.
//
// Every sleeping worker moves the paced time on, so a busy machine can let
// a second of model time pass before the event worker starts or reads. The
// capture is therefore asked for 5 s before the wrap, and the flood runs
// until the events' own time stamps are 6 s past the first: whenever the
// capture really started, its last events came after the wrap.
TEST_F(EventCapture, AnOverflowingFloodIsCountedAndItsTimeStampsGoForward)
{
    // The first entry's comma gives way to the list's bracket.
    const std::string events = enginetest::OverflowingBurst(131, 0, 20).substr(1);
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": {
        "mode": "640x480p60", "events": [ )" +
             events + " ] } } } ] }");
    trv::TRVCore core;
    ASSERT_NO_FATAL_FAILURE(InitEngine(core));
    trv::EventGrabThread* grab = core.EventGrab();
    bool opened = false;
    int started = 0;
    int64_t firstStartNs = -1;
    grab->onSourceOpened = [&] { opened = true; };
    grab->onCaptureStarted = [&] {
        if (started++ == 0)
            firstStartNs = bench_->clock().nowNs();
    };
    StartEventWorker(core);
    ASSERT_NO_FATAL_FAILURE(SelectInputOfType(core, INPUT_TYPE_HDMI));
    ASSERT_TRUE(ServeUntil([&] { return opened; }));
    constexpr int64_t kWrapMs = 0x40000 * 256 / 1000;
    ASSERT_NO_FATAL_FAILURE(AdvanceModelTo(kWrapMs - 5000));
    grab->StartCapture();
    constexpr uint64_t kSixSeconds = 6000u * 1000 / 256;
    const auto lastTime = [&] {
        const int count = core.GetEventCount();
        return count > 0 ? core.GetEvent(count - 1).timestamp : 0;
    };
    ASSERT_TRUE(ServeUntil([&] { return grab->Overflows() >= 3 && lastTime() > kSixSeconds; }));
    grab->StopCapture();
    ASSERT_TRUE(ServeUntil([&] { return !grab->Capturing(); }));
    EXPECT_GE(started, 2) << "each overflow restarts the capture";
    // Its start is told after the step that made it, so it came before this.
    EXPECT_LT(firstStartNs, kWrapMs * 1'000'000) << "the capture started after the wrap of the card's time";

    uint64_t last = 0;
    for (int i = 0; i < core.GetEventCount(); ++i) {
        const trv::LinkEventRecord e = core.GetEvent(i);
        ASSERT_EQ(e.code, 131);
        ASSERT_GE(e.timestamp, last) << "event " << i;
        ASSERT_EQ(e.timestamp % 78, 0u) << "event " << i;
        last = e.timestamp;
    }
    // A new start counts anew.
    grab->StartCapture();
    EXPECT_EQ(grab->Overflows(), 0);
    grab->StopCapture();
    core.CloseDevice();
    core.EventGrab()->StopThread();
}

}  // namespace
