// The grab worker on model benches: status frames, frames byte-equal to the
// model's picture, live pacing, record limits and scripted faults.
#include "engine/grab/GrabThread.h"

#include <cstring>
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
        UseBench(HdmiBench(source));
        ASSERT_EQ(TRVAPI_Initialize(), 0);
        grab = std::make_unique<GrabThread>();
        grab->SetOutputQueue(&out);
        grab->Start();
        if (!bind)
            return;
        int type = 0;
        for (int input = 0; TRVAPI_Device_EnumInputs(0, input, &type) == 0; ++input)
            if (type == INPUT_TYPE_HDMI)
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
    }));
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(grab->Thread()->State() & (trv::GRAB_STATE_RECORDING | trv::GRAB_STATE_LIVE), 0u);
}

struct FaultCase {
    const char* fault;
    uint32_t kind;
    const char* reason;  // empty: the capture keeps trying to start
};

class GrabFaults : public GrabTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(GrabFaults, ScriptedFaultsGiveTheirStatusFrames)
{
    const FaultCase& c = GetParam();
    StartOnHdmi(std::string(R"({ "mode": "640x480p60", "faults": [ )") + c.fault + " ] }");
    ASSERT_TRUE(Frames([&](FrameDescriptor& f) {
        if (f.Kind() != c.kind)
            return true;
        EXPECT_TRUE(IsBlack(f));
        EXPECT_EQ(f.flags, c.kind);
        return false;
    }));
    if (*c.reason)
        EXPECT_TRUE(ServeUntil([&] { return grab->StopReason() == c.reason; })) << grab->StopReason();
}

INSTANTIATE_TEST_SUITE_P(Faults, GrabFaults,
                         ::testing::Values(FaultCase{R"({ "kind": "noSignal", "at": 0 })", trv::FRAME_KIND_NO_SIGNAL,
                                                     ""}));

}  // namespace
