// The grab worker on model benches: status frames, frames byte-equal to the
// model's picture, live pacing, record limits and scripted faults.
#include "engine/grab/GrabThread.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/source/CaptureGenerator.h"
#include "sim/source/SourceConfig.h"
#include "sim/timing/VideoMode.h"
#include "tests/engine/support/EngineBench.h"
#include "trvapi32_props.h"

namespace {

using trv::FrameDescriptor;
using trv::GrabThread;

std::string HdmiBench(const std::string& source)
{
    return R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": )" + source + " } } ] }";
}

class GrabTest : public enginetest::EngineBench {
protected:
    void TearDown() override
    {
        if (grab) {
            grab->StopThread();
            ReturnAll();
            grab.reset();
        }
        EngineBench::TearDown();
    }

    // Starts the worker bound to the HDMI input's video source of card 0.
    void StartOnHdmi(const std::string& source, bool bind = true)
    {
        StartOn(HdmiBench(source), bind ? INPUT_TYPE_HDMI : -1);
    }

    // Starts the worker on a bench, bound to the video source of card 0's
    // input of that type (none: unbound), capture enabled.
    void StartOn(const std::string& bench, int inputType)
    {
        UseBench(bench);
        ASSERT_EQ(TRVAPI_Initialize(), 0);
        grab = std::make_unique<GrabThread>();
        grab->SetOutputQueue(&out);
        grab->Start();
        if (inputType < 0)
            return;
        int type = 0;
        for (int input = 0; TRVAPI_Device_EnumInputs(0, input, &type) == 0; ++input)
            if (type == inputType)
                grab->BindSource(0, input, 0);
        ASSERT_TRUE(ServeUntil([&] { return (grab->Thread()->State() & trv::GRAB_STATE_SOURCE_OPEN) != 0; }));
        grab->EnableCapture();
    }

    // Serves the GUI thread and hands frames to `take` until it returns
    // false; every frame goes back to the worker's free queue.
    bool Frames(const std::function<bool(FrameDescriptor&)>& take)
    {
        bool more = true;
        return ServeUntil([&] {
            while (more) {
                FrameDescriptor* f = out.Pop(0);
                if (!f)
                    break;
                more = take(*f);
                grab->FreeQueue()->Push(f);
            }
            return !more;
        });
    }

    void ReturnAll()
    {
        while (FrameDescriptor* f = out.Pop(0))
            grab->FreeQueue()->Push(f);
    }

    trv::FrameQueue out;
    std::unique_ptr<GrabThread> grab;
};

bool IsBlack(const FrameDescriptor& f)
{
    const uint8_t* p = f.Pixels8();
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.width) * f.height * 3; ++i)
        if (p[i])
            return false;
    return true;
}

TEST_F(GrabTest, UnboundWorkerSendsBlackIdleFrames)
{
    StartOnHdmi("{}", false);
    int idle = 0;
    ASSERT_TRUE(Frames([&](FrameDescriptor& f) {
        EXPECT_EQ(f.Kind(), trv::FRAME_KIND_IDLE);
        EXPECT_EQ(f.flags & 0xFF, 0u);
        EXPECT_EQ(f.width, 640);
        EXPECT_EQ(f.height, 480);
        EXPECT_EQ(f.bitsPerPixel, 24);
        EXPECT_TRUE(IsBlack(f));
        return ++idle < 3;
    }));
    EXPECT_EQ(grab->GetRateText(), "Capture inactive");
}

struct DepthCase {
    const char* source;
    int pixelFormat;
    int bitsPerPixel;
    int colorSpace;
    const char* formatText;
};

class GrabDepths : public GrabTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(GrabDepths, FramesAreTheModelsPicture)
{
    const DepthCase& c = GetParam();
    StartOnHdmi(c.source);
    const sim::VideoSettings v =
        sim::ParseSourceSettings(nlohmann::json::parse(c.source), "hdmi", sim::CardModel::HdmiDvi, "hdmi", "").video;
    uint32_t last = 0;
    int seen = 0;
    ASSERT_TRUE(Frames([&](FrameDescriptor& f) {
        if (f.Kind() != trv::FRAME_KIND_VIDEO)
            return true;
        EXPECT_EQ(f.pixelFormat, c.pixelFormat);
        EXPECT_EQ(f.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(f.colorSpace, c.colorSpace);
        EXPECT_EQ(f.flags, trv::FRAME_MODE_LIVE | trv::FRAME_KIND_VIDEO);
        EXPECT_EQ(f.frameNumber, last + 1);
        last = f.frameNumber;
        const uint32_t frame = sim::TrailerFrame(f.rawBlock + f.blockSize - 32);
        const std::vector<uint8_t> expected = sim::ExpectedPicture(v, c.pixelFormat, frame);
        EXPECT_EQ(static_cast<std::size_t>(f.blockSize), expected.size() + 32);
        EXPECT_EQ(std::memcmp(f.rawBlock, expected.data(), expected.size()), 0) << "frame " << frame;
        return ++seen < 3;
    }));
    EXPECT_EQ(grab->GetFormatText(), c.formatText);
    EXPECT_TRUE(grab->Signal());
}

INSTANTIATE_TEST_SUITE_P(
    Depths, GrabDepths,
    ::testing::Values(DepthCase{R"({ "mode": "640x480p60", "depth": 8 })", PIXEL_FORMAT_RGB24, 24, trv::COLOR_SPACE_RGB,
                                "640x480p @59.9 Hz, RGB, 24 bpp"},
                      DepthCase{R"({ "mode": "640x480p60", "depth": 10 })", PIXEL_FORMAT_PACKED30, 30,
                                trv::COLOR_SPACE_RGB, "640x480p @59.9 Hz, RGB, 30 bpp"},
                      DepthCase{R"({ "mode": "640x480p60", "depth": 12 })", PIXEL_FORMAT_RGB48, 36,
                                trv::COLOR_SPACE_RGB, "640x480p @59.9 Hz, RGB, 36 bpp"},
                      DepthCase{R"({ "mode": "640x480p60", "color": "ycbcr422" })", PIXEL_FORMAT_RGB24, 24,
                                trv::COLOR_SPACE_YCBCR422, "640x480p @59.9 Hz, YCbCr 4:2:2, 24 bpp"},
                      DepthCase{R"({ "mode": "640x480p60", "color": "ycbcr444" })", PIXEL_FORMAT_RGB24, 24,
                                trv::COLOR_SPACE_YCBCR444, "640x480p @59.9 Hz, YCbCr 4:4:4, 24 bpp"}));

TEST_F(GrabTest, LiveCaptureOf1080p60SkipsToFifteenFramesASecond)
{
    StartOnHdmi(R"({ "mode": "1920x1080p60" })");
    ASSERT_TRUE(Frames([&](FrameDescriptor& f) { return f.Kind() != trv::FRAME_KIND_VIDEO; }));
    EXPECT_EQ(grab->Skip(), 3);
    EXPECT_EQ(grab->GetRateText(), "Live preview @15.0 fps");
    EXPECT_DOUBLE_EQ(grab->CaptureRate(), 15.0);
}

TEST_F(GrabTest, RecordingWithALimitDeliversExactlyThatManyFrames)
{
    StartOnHdmi(R"({ "mode": "640x480p60" })");
    ASSERT_TRUE(Frames([&](FrameDescriptor& f) { return f.Kind() != trv::FRAME_KIND_VIDEO; }));
    grab->DisableCapture();
    grab->StartRecordMode(0, 10);
    grab->EnableCapture();
    std::vector<uint32_t> numbers;
    ASSERT_TRUE(ServeUntil([&] {
        while (FrameDescriptor* f = out.Pop(0)) {
            if (f->flags == (trv::FRAME_MODE_RECORD | trv::FRAME_KIND_VIDEO))
                numbers.push_back(f->frameNumber);
            grab->FreeQueue()->Push(f);
        }
        return !grab->Capturing() && grab->StopReason() == "Record frame limit reached";
    })) << grab->StopReason();
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(grab->Thread()->State() & (trv::GRAB_STATE_RECORDING | trv::GRAB_STATE_LIVE), 0u);
    // Started again, the record capture would number its frames from 1 over
    // the files written: it waits, however late the recording is stopped.
    const auto until = time_.elapsed() + std::chrono::seconds(1);
    ASSERT_TRUE(ServeUntil([&] {
        while (FrameDescriptor* f = out.Pop(0)) {
            if (f->flags & trv::FRAME_RECORD)
                numbers.push_back(f->frameNumber);
            grab->FreeQueue()->Push(f);
        }
        return time_.elapsed() >= until;
    }));
    EXPECT_EQ(numbers.size(), 10u);
    EXPECT_FALSE(grab->Capturing());
    grab->DisableCapture();
    grab->StopRecordMode();
    grab->EnableCapture();
    EXPECT_TRUE(Frames([&](FrameDescriptor& f) { return f.flags != (trv::FRAME_MODE_LIVE | trv::FRAME_KIND_VIDEO); }));
}

// The card's frame store fills while the ring holds every frame of a live
// capture: the overflow control stops the capture and starts it again
// skipping one frame more, so the frames then come every second source frame.
TEST_F(GrabTest, ALiveStoreThatFillsUpRestartsSkippingOneFrameMore)
{
    StartOnHdmi(R"({ "mode": "640x480p60" })");
    ASSERT_TRUE(Frames([&](FrameDescriptor& f) { return f.Kind() != trv::FRAME_KIND_VIDEO; }));
    ASSERT_EQ(grab->Skip(), 0);
    ASSERT_EQ(grab->GetRateText(), "Live preview @59.9 fps");
    const int64_t frameBytes = 640 * 480 * 3 + 32 + 16;
    grab->SetBudgetCallback([&] { return frameBytes * 4; });
    // Every frame is held, so the worker waits for one; a second of frames
    // meanwhile waits on the card.
    std::vector<FrameDescriptor*> held;
    ASSERT_TRUE(ServeUntil([&] {
        while (FrameDescriptor* f = out.Pop(0))
            held.push_back(f);
        return static_cast<int>(held.size()) == grab->FramesInExistence();
    }));
    time_.advance(std::chrono::milliseconds(1000));
    for (FrameDescriptor* f : held)
        grab->FreeQueue()->Push(f);
    const auto trailerFrame = [](const FrameDescriptor& f) {
        return sim::TrailerFrame(f.rawBlock + f.blockSize - sim::kTrailerBytes);
    };
    // Frame numbers start at 1 with the new capture, which starts only after
    // the restart was counted; frames of the old capture may come first.
    std::vector<uint32_t> frames;
    ASSERT_TRUE(Frames([&](FrameDescriptor& f) {
        if (grab->RestartCount() > 0 && f.Kind() == trv::FRAME_KIND_VIDEO && (f.frameNumber == 1 || !frames.empty()))
            frames.push_back(trailerFrame(f));
        return frames.size() < 4;
    }));
    EXPECT_EQ(grab->RestartCount(), 1);
    EXPECT_EQ(grab->GetRateText(), "Live preview @30.0 fps");
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], frames[i - 1] + 2) << i;
}

TEST_F(GrabTest, FramesGrowWithinTheBudgetAndShrinkWhenTheyComeBack)
{
    const int64_t frameBytes = 640 * 480 * 3 + 32 + 16;
    // The callback owns the budget: the worker asks it until the fixture
    // stops it, after the test.
    const auto budgetOwned = std::make_shared<std::atomic<int64_t>>(frameBytes * 7 / 2);
    std::atomic<int64_t>& budget = *budgetOwned;
    StartOnHdmi(R"({ "mode": "640x480p60" })");
    grab->SetBudgetCallback([budgetOwned] { return budgetOwned->load(); });
    // Held frames: the grab makes new ones until the budget is used up, then
    // waits for one to come back.
    std::vector<FrameDescriptor*> held;
    const auto hold = [&](std::size_t count, std::chrono::milliseconds limit = testsupport::kSafetyNet) {
        return ServeUntil(
            [&] {
                while (FrameDescriptor* f = out.Pop(0))
                    held.push_back(f);
                return held.size() >= count;
            },
            limit);
    };
    ASSERT_TRUE(hold(4));
    time_.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(hold(5, std::chrono::seconds(1))) << "no frame beyond the budget";
    // A worker waiting for a frame to come home still lets a pause through.
    EXPECT_NO_THROW(grab->Thread()->Pause());
    grab->Thread()->Resume();
    EXPECT_EQ(grab->FramesInExistence(), 4);
    EXPECT_GE(grab->AllocatedBytes(), budget.load());
    // Back in the free queue, frames are freed down to three quarters of the budget.
    for (FrameDescriptor* f : held)
        grab->FreeQueue()->Push(f);
    held.clear();
    ASSERT_TRUE(Frames([&](FrameDescriptor&) { return grab->FramesInExistence() > 2; }));
    EXPECT_LE(grab->AllocatedBytes(), budget.load() - budget.load() / 4);
    // A larger budget lets the ring grow again.
    budget = int64_t{0x1F400000};
    ASSERT_TRUE(hold(8));
    EXPECT_GE(grab->FramesInExistence(), 8);
    for (FrameDescriptor* f : held)
        grab->FreeQueue()->Push(f);
}

TEST_F(GrabTest, ASourceClosedBetweenCapturesDropsItsSignalForTheNext)
{
    // The console counts a source as live from the signal bit's rise. A
    // disabled capture keeps the bit; were it still set when the next source
    // opens, that source's first frame would raise nothing.
    StartOnHdmi(R"({ "mode": "640x480p60" })");
    ASSERT_TRUE(Frames([&](FrameDescriptor& f) { return f.Kind() != trv::FRAME_KIND_VIDEO; }));
    grab->DisableCapture();
    ASSERT_TRUE(ServeUntil([&] {
        ReturnAll();
        return !grab->Capturing();
    }));
    ASSERT_NE(grab->Thread()->State() & trv::GRAB_STATE_SIGNAL, 0u);

    int rises = 0;
    const trv::StateCallback onSignal = [](void* data, const std::string&, uint64_t changed, uint64_t state) {
        if (changed & state & trv::GRAB_STATE_SIGNAL)
            ++*static_cast<int*>(data);
    };
    grab->AddStateListener(onSignal, &rises, trv::GRAB_STATE_SIGNAL);
    grab->BindSource(-1, -1, -1);
    EXPECT_EQ(grab->Thread()->State() & (trv::GRAB_STATE_SOURCE_OPEN | trv::GRAB_STATE_SIGNAL), 0u);
    int type = 0, hdmi = 0;
    while (TRVAPI_Device_EnumInputs(0, hdmi, &type) == 0 && type != INPUT_TYPE_HDMI)
        ++hdmi;
    grab->BindSource(0, hdmi, 0);
    ASSERT_TRUE(ServeUntil([&] { return (grab->Thread()->State() & trv::GRAB_STATE_SOURCE_OPEN) != 0; }));
    grab->EnableCapture();
    EXPECT_TRUE(Frames([&](FrameDescriptor&) { return rises == 0; })) << "the new source's frames never raised it";
    grab->RemoveStateListener(onSignal, &rises);
}

struct FaultCase {
    const char* name;
    std::string bench;
    int inputType;
    uint32_t kind;       // the status frame; 0 for none
    uint32_t status;     // its block status
    const char* reason;  // the stop reason; empty while the capture keeps trying to start
    int widthAfter;      // the capture's width once it runs again; 0 when it does not
    int64_t atMs;        // when the fault comes, after frames came; 0 from the start
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class GrabFaults : public GrabTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(GrabFaults, ScriptedFaultsGiveTheirStatusFramesAndStopReasons)
{
    const FaultCase& c = GetParam();
    StartOn(c.bench, c.inputType);
    // Whether the capture bits fell, seen by a listener as the console sees them.
    bool captureFell = false;
    grab->AddStateListener(
        [](void* data, const std::string&, uint64_t changed, uint64_t state) {
            constexpr uint64_t kCapture = trv::GRAB_STATE_RECORDING | trv::GRAB_STATE_LIVE;
            if ((changed & kCapture) && !(state & kCapture))
                *static_cast<bool*>(data) = true;
        },
        &captureFell, ~0ull);
    if (c.atMs) {
        ASSERT_TRUE(Frames([&](FrameDescriptor& f) { return f.Kind() != trv::FRAME_KIND_VIDEO; }));
        // Jumping time fills the card's store, and the capture restarts; a
        // second of capture is left for that before the fault.
        AdvanceModelTo(c.atMs - 1000);
    }
    if (c.kind) {
        ASSERT_TRUE(Frames([&](FrameDescriptor& f) {
            if (f.Kind() != c.kind)
                return true;
            EXPECT_TRUE(IsBlack(f));
            EXPECT_EQ(f.flags, c.kind);
            EXPECT_EQ(f.blockStatus & c.status, c.status);
            EXPECT_EQ(f.bitsPerPixel, 24);
            return false;
        }));
    }
    if (*c.reason) {
        ASSERT_TRUE(Frames([&](FrameDescriptor&) { return grab->StopReason() != c.reason; })) << grab->StopReason();
        ASSERT_TRUE(ServeUntil([&] { return captureFell; }));
    }
    if (c.widthAfter) {
        // The capture starts again by itself, at the size the source has now.
        ASSERT_TRUE(
            Frames([&](FrameDescriptor& f) { return f.Kind() != trv::FRAME_KIND_VIDEO || f.width != c.widthAfter; }));
        EXPECT_TRUE(grab->Signal());
    }
}

std::string Faults(const std::string& faults, const std::string& mode = "640x480p60")
{
    return HdmiBench(R"({ "mode": ")" + mode + R"(", "faults": [ )" + faults + " ] }");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, GrabFaults,
    ::testing::Values(
        FaultCase{"NoSignalFromTheStart", Faults(R"({ "kind": "noSignal", "at": 0 })"), INPUT_TYPE_HDMI,
                  trv::FRAME_KIND_NO_SIGNAL, 0, "", 0, 0},
        FaultCase{"SignalLostMidCapture", Faults(R"({ "kind": "noSignal", "at": 30000, "for": 500 })"), INPUT_TYPE_HDMI,
                  trv::FRAME_KIND_NO_SIGNAL, 0, "Capture stopped because of no signal state was detected", 640, 30000},
        FaultCase{"SizeChangeMidCapture", Faults(R"({ "kind": "sizeChange", "at": 30000, "mode": "800x600p60" })"),
                  INPUT_TYPE_HDMI, trv::FRAME_KIND_SIZE_CHANGED, 0, "Capture stopped because image size has changed",
                  800, 30000},
        FaultCase{"StoreFull", Faults(R"({ "kind": "storeFull", "at": 30000, "for": 300 })"), INPUT_TYPE_HDMI, 0, 0,
                  "Capture stopped because grabber frame buffer was full", 640, 30000},
        FaultCase{"PixelClockOverTheLimit",
                  R"({ "cards": [ { "model": "lvds", "serial": "L001F0101", "inputs": { "lvds": { "mode": "640x480p60",
                      "faults": [ { "kind": "overClock", "at": 0, "pixelClock": 200000000 } ] } } } ] })",
                  INPUT_TYPE_DLVDS, trv::FRAME_KIND_PIXEL_CLOCK, CAPTURE_STATUS_STREAM_FLAG, "", 0, 0}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
