// Live video from the card model through the whole engine: grab, conversion
// and display workers into the preview graph, checked against the model's own
// picture.
#include "engine/display/ConversionThread.h"
#include "engine/display/DisplayThread.h"
#include "engine/display/PixelKernels.h"
#include "engine/grab/GrabThread.h"
#include "engine/trvcore/TRVCore.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/SourceConfig.h"
#include "sim/source/TestPatternGen.h"
#include "tests/engine/preview/RecordingSurface.h"
#include "tests/engine/support/EngineBench.h"
#include "trvapi32_props.h"

#include <string>
#include <vector>

namespace {

using trv::FrameDescriptor;

struct LiveCase {
    const char* source;
    int pixelFormat;
    int colorSpace;
};

// 8-bit and 16-bit components of the model's frame, rows top first, in the
// order of the frame buffers.
struct ModelPicture {
    std::vector<uint8_t> c8;
    std::vector<uint16_t> c16;  // the 10-bit value in the top ten bits (deep colour only)
};

ModelPicture PictureOf(const sim::VideoSettings& v, uint32_t frame, int depth)
{
    ModelPicture m;
    for (uint32_t y = 0; y < v.mode.vActive; ++y)
        for (uint32_t x = 0; x < v.mode.hActive; ++x) {
            const sim::Pixel12 p = sim::TopAligned(sim::SourcePixel(v, frame, x, y), depth);
            for (int k = 0; k < 3; ++k) {
                m.c8.push_back(static_cast<uint8_t>(p.c[k] >> 4));
                m.c16.push_back(static_cast<uint16_t>((p.c[k] >> 2) << 6));
            }
        }
    return m;
}

// The preview of 8-bit components: 32-bit B | G << 8 | R << 16.
std::vector<uint32_t> PreviewOf(const std::vector<uint8_t>& c8, int colorSpace)
{
    const size_t pixels = c8.size() / 3;
    std::vector<uint32_t> out(pixels);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out.data());
    if (colorSpace == trv::COLOR_SPACE_RGB)
        trv::RgbToBgrxReference(c8.data(), bytes, pixels);
    else
        trv::YCbCrToBgrxReference(trv::kBt709PreviewMatrix, c8.data(), bytes, pixels);
    return out;
}

// A frame that holds a capture block: the model's trailer closes it.
bool CapturedByTheModel(const FrameDescriptor& f)
{
    if (f.blockSize < static_cast<int32_t>(sim::kTrailerBytes))
        return false;
    const uint8_t* mark = f.rawBlock + f.blockSize - 4;
    return (mark[0] | mark[1] << 8 | mark[2] << 16 | static_cast<uint32_t>(mark[3]) << 24) == sim::kTrailerMark;
}

class LivePreview : public enginetest::EngineBench, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LivePreview, ShowsTheModelsPictureAndConvertsItsDeepColour)
{
    const LiveCase& c = GetParam();
    const std::string source = std::string(R"({ "mode": "640x480p60", "motion": 0, "pattern": "ramp", )") + c.source;
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": )" + source +
             " } } ] }");
    const sim::VideoSettings v =
        sim::ParseSourceSettings(nlohmann::json::parse(source), "hdmi", sim::CardModel::HdmiDvi, "hdmi", "").video;
    const ModelPicture model = PictureOf(v, 0, v.depth);

    trv::testing::RecordingSurface surface;  // outlives the engine's graph
    trv::TRVCore core(&gui_, &prompts_);
    core.StartInit([] {});
    ASSERT_TRUE(ServeUntil([&] { return core.InitFinished(); }));
    ASSERT_TRUE(core.EngineReady());
    std::function<void()> repaint;
    core.Display()->SetRenderWindowClosure([&](std::function<void()> r) {
        repaint = std::move(r);
        core.Display()->SetRenderWindow(&surface);
    });
    const trv::DeviceDescriptor* device = core.GetDevice(0);
    ASSERT_NE(device, nullptr);
    int hdmi = -1;
    for (int i = 0; i < device->InputCount(); ++i)
        if (device->inputs[static_cast<size_t>(i)].inputType == INPUT_TYPE_HDMI)
            hdmi = i;
    ASSERT_EQ(core.SelectInput(0, hdmi), 0);
    core.StartWorkers([] {});
    ASSERT_TRUE(ServeUntil([&] { return (core.Grab()->Thread()->State() & trv::GRAB_STATE_SOURCE_OPEN) != 0; }));
    core.Grab()->EnableCapture();

    // The newest sample, presented in this (GUI) thread, is the model's
    // picture converted, row 0 on top.
    const std::vector<uint32_t> expected = PreviewOf(model.c8, c.colorSpace);
    int seen = 0;
    ASSERT_TRUE(ServeUntil([&] {
        if (surface.samples() == seen)
            return false;
        seen = surface.samples();
        repaint();
        return surface.pixels == expected;
    }));
    EXPECT_EQ(surface.width, 640);
    EXPECT_EQ(surface.height, 480);

    // Every frame home, then the converted buffers of the captured ones.
    core.StopWorkers();
    core.Conversion()->Flush();
    core.Display()->Flush();
    std::vector<FrameDescriptor*> frames;
    int converted = 0;
    while (FrameDescriptor* f = core.Grab()->FreeQueue()->Pop(0)) {
        frames.push_back(f);
        // A frame whose first read came back empty returns home never
        // captured, holding whatever its new buffers held, trailers of
        // freed frames included: only a numbered frame holds a capture.
        if (f->pixelFormat != c.pixelFormat || f->frameNumber == 0 || !CapturedByTheModel(*f) ||
            (f->flags & trv::FRAME_CONVERT))
            continue;
        ++converted;
        SCOPED_TRACE(converted);
        EXPECT_EQ(std::vector<uint8_t>(f->Pixels8(), f->Pixels8() + model.c8.size()), model.c8);
        if (c.pixelFormat == PIXEL_FORMAT_PACKED30) {
            std::vector<uint16_t> c16(model.c16.size());
            for (size_t i = 0; i < c16.size(); ++i)
                c16[i] = static_cast<uint16_t>(f->pixels48[2 * i] | f->pixels48[2 * i + 1] << 8);
            EXPECT_EQ(c16, model.c16);
        }
    }
    for (FrameDescriptor* f : frames)
        core.Grab()->FreeQueue()->Push(f);
    EXPECT_GT(converted, 0);
}

std::string CaseName(const ::testing::TestParamInfo<LiveCase>& info)
{
    static const char* const kNames[] = {"Rgb8", "Rgb10", "Rgb12", "YCbCr444", "YCbCr422"};
    return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LivePreview,
    ::testing::Values(LiveCase{R"("depth": 8 })", PIXEL_FORMAT_RGB24, trv::COLOR_SPACE_RGB},
                      LiveCase{R"("depth": 10 })", PIXEL_FORMAT_PACKED30, trv::COLOR_SPACE_RGB},
                      LiveCase{R"("depth": 12 })", PIXEL_FORMAT_RGB48, trv::COLOR_SPACE_RGB},
                      LiveCase{R"("color": "ycbcr444" })", PIXEL_FORMAT_RGB24, trv::COLOR_SPACE_YCBCR444},
                      LiveCase{R"("color": "ycbcr422" })", PIXEL_FORMAT_RGB24, trv::COLOR_SPACE_YCBCR422}),
    CaseName);

}  // namespace
