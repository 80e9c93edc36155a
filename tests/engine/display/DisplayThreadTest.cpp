#include "tests/engine/display/DisplayFixture.h"
#include "tests/engine/display/RoundingFrameSource.h"

#include "filter/core/MediaTypes.h"
#include "filter/gst/ShareLookup.h"

#include <gst/gst.h>

// Under ThreadSanitizer: GLib and GStreamer are not built with it, and they
// hand objects and buffers between the pipeline's threads through futex-based
// locks and atomic reference counts it cannot see. The memory functions they
// call then look like races; only accesses from instrumented code count.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif

namespace trv::testing {
namespace {

constexpr uint32_t kLiveVideo = uint32_t{FRAME_MODE_LIVE} | FRAME_KIND_VIDEO;

// What the preview shows for a PatternFrame: B = x + y, G = y, R = x; at
// another size what the preview scaler makes of it (its own tests tell how).
std::vector<uint32_t> ShownPattern(int32_t width, int32_t height, int32_t shownWidth = 0, int32_t shownHeight = 0)
{
    std::vector<uint32_t> v;
    if (shownWidth == 0 || (shownWidth == width && shownHeight == height)) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                v.push_back(static_cast<uint32_t>((x + y) & 0xFF) | static_cast<uint32_t>(y & 0xFF) << 8 |
                            static_cast<uint32_t>(x & 0xFF) << 16);
        return v;
    }
    const auto frame = PatternFrame(width, height, 0);
    v.resize(static_cast<size_t>(shownWidth) * static_cast<size_t>(shownHeight));
    PreviewScaler(*AllPixelKernels()[0])
        .Convert(kBt709PreviewMatrix, frame->pixels24, width, height, false, v.data(), shownWidth, shownHeight);
    return v;
}

// Repaints after each new sample until the surface shows `expected`.
bool Shows(DisplayFixture& f, const std::vector<uint32_t>& expected)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!f.surface.WaitForSampleAfter(f.surface.samples()))
            return false;
        f.repaint();
        if (f.surface.pixels == expected)
            return true;
    }
    return false;
}

filter::MediaType StreamType(DisplayThread& display)
{
    GstElement* source = gst_bin_get_by_name(GST_BIN(display.Graph().Pipeline()), "source");
    filter::MediaType type;
    filter::QueryFilterInterfaces(source)->streamConfig->GetFormat(&type);
    gst_object_unref(source);
    return type;
}

class DisplayWorker : public DisplayFixture {};

TEST_F(DisplayWorker, FirstFrameReleasesTheStartThenANewSizeBuildsBeforeItIsShown)
{
    StartDisplay();
    auto first = PatternFrame(64, 32, kLiveVideo);
    display->InputQueue()->Push(first.get());
    ASSERT_TRUE(ServeUntil(gui, [&] { return starts == 1; }));
    EXPECT_EQ(windowRequests, 1);
    EXPECT_TRUE(sizes.empty());
    EXPECT_EQ(out.Count(), 0);
    EXPECT_EQ(Pulses(DISPLAY_STATE_VIDEO), 0);

    // Next step: the pulse and the build for the new size (frame held); the
    // step after shows it.
    ASSERT_TRUE(ServeUntil(gui, [&] { return out.Count() == 1; }));
    EXPECT_EQ(sizes, (std::vector<std::pair<int32_t, int32_t>>{{64, 32}}));
    EXPECT_EQ(Pulses(DISPLAY_STATE_VIDEO), 1);
    EXPECT_EQ(out.Pop(0), first.get());
    EXPECT_EQ(first->flags, uint32_t{FRAME_CONVERT});  // display bit and kind cleared
    ASSERT_TRUE(display->Graph().Running());
    EXPECT_EQ(display->Graph().Width(), 64);
    const filter::MediaType type = StreamType(*display);
    EXPECT_EQ(type.format.AvgTimePerFrame, 166666);
    EXPECT_EQ(type.format.bmiHeader.biSizeImage, 64u * 32u * 4u);
    ASSERT_TRUE(repaint);
    EXPECT_TRUE(Shows(*this, ShownPattern(64, 32)));

    // The same size again: no build. A new one: one build, then shown.
    auto same = PatternFrame(64, 32, kLiveVideo);
    EXPECT_EQ(PassThrough(same.get()), same.get());
    EXPECT_EQ(sizes.size(), 1u);
    auto larger = PatternFrame(80, 40, kLiveVideo);
    EXPECT_EQ(PassThrough(larger.get()), larger.get());
    EXPECT_EQ(sizes.back(), (std::pair<int32_t, int32_t>{80, 40}));
    EXPECT_EQ(display->Graph().Width(), 80);
    EXPECT_TRUE(Shows(*this, ShownPattern(80, 40)));
    EXPECT_TRUE(posted.empty());
}

// The window's size, known before the build or changed while streaming:
// frames come out scaled to it, without a new graph.
TEST_F(DisplayWorker, FramesAreScaledToThePreviewSize)
{
    display->SetPreviewSize(40, 20);
    StartDisplay();
    auto frame = PatternFrame(64, 32, kLiveVideo);
    display->InputQueue()->Push(frame.get());
    ASSERT_TRUE(ServeUntil(gui, [&] { return out.Count() == 1; }));
    out.Pop(0);
    EXPECT_EQ(display->Graph().Width(), 40);
    EXPECT_EQ(display->Graph().Height(), 20);
    EXPECT_EQ(StreamType(*display).format.bmiHeader.biSizeImage, 40u * 20u * 4u);
    EXPECT_TRUE(Shows(*this, ShownPattern(64, 32, 40, 20)));

    struct Step {
        int32_t width, height;   // set meanwhile
        int32_t shownW, shownH;  // what the stream carries then
    };
    for (const Step& step : {Step{96, 48, 96, 48}, Step{16, 8, 16, 8}, Step{0, 0, 64, 32}}) {
        SCOPED_TRACE(step.width);
        display->SetPreviewSize(step.width, step.height);
        frame->flags = kLiveVideo;
        EXPECT_EQ(PassThrough(frame.get()), frame.get());
        EXPECT_EQ(display->Graph().Width(), step.shownW);
        EXPECT_TRUE(Shows(*this, ShownPattern(64, 32, step.shownW, step.shownH)));
    }
    EXPECT_EQ(sizes.size(), 1u);  // one build
}

TEST_F(DisplayWorker, YCbCrFramesShowTheirRgbConversion)
{
    StartDisplay();
    auto frame = PatternFrame(16, 8, kLiveVideo, COLOR_SPACE_YCBCR422);
    for (int i = 0; i < 16 * 8; ++i) {  // Y 126, Cb = Cr = 128: grey 127, 128, 127
        frame->pixels24[3 * i] = 128;
        frame->pixels24[3 * i + 1] = 126;
        frame->pixels24[3 * i + 2] = 128;
    }
    display->InputQueue()->Push(frame.get());
    ASSERT_TRUE(ServeUntil(gui, [&] { return out.Count() == 1; }));
    EXPECT_TRUE(Shows(*this, std::vector<uint32_t>(16 * 8, 0x7F807F)));
}

// Status kinds become pulses (the display bit cleared, nothing built); other
// kinds pass silently.
TEST_F(DisplayWorker, FrameKindsBecomeStatePulses)
{
    struct Row {
        uint32_t flags;
        uint64_t pulse;
    };
    const Row rows[] = {
        {uint32_t{FRAME_KIND_NO_SIGNAL} | FRAME_DISPLAY, DISPLAY_STATE_NO_SIGNAL},
        {uint32_t{FRAME_KIND_SIZE_CHANGED} | FRAME_DISPLAY, DISPLAY_STATE_UNSTABLE},
        {FRAME_KIND_IDLE, DISPLAY_STATE_IDLE},
        {FRAME_KIND_BAD_COLOR_SPACE, DISPLAY_STATE_BAD_COLOR_SPACE},
        {uint32_t{FRAME_KIND_PIXEL_CLOCK} | FRAME_DISPLAY, DISPLAY_STATE_PIXEL_CLOCK},
        {FRAME_RECORD, 0},
        {0x60000000 | FRAME_RECORD, 0},
    };
    StartDisplay();
    auto opener = PatternFrame(8, 8, FRAME_KIND_IDLE);
    EXPECT_EQ(PassThrough(opener.get()), opener.get());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        reports.clear();
        auto frame = PatternFrame(640, 480, row.flags);
        ASSERT_EQ(PassThrough(frame.get()), frame.get());
        EXPECT_EQ(frame->flags, row.flags & FRAME_RECORD);
        if (row.pulse == 0) {
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].changed, row.pulse);
            EXPECT_EQ(reports[0].state, row.pulse);
        }
    }
    EXPECT_TRUE(sizes.empty());
    EXPECT_EQ(display->Thread()->State(), 0u);

    reports.clear();
    for (int i = 0; i < 3; ++i) {
        auto frame = PatternFrame(640, 480, FRAME_KIND_NO_SIGNAL);
        PassThrough(frame.get());
    }
    EXPECT_EQ(Pulses(DISPLAY_STATE_NO_SIGNAL), 3);
}

TEST_F(DisplayWorker, FramesWithoutTheDisplayBitPassUntouched)
{
    // Queued before the start: the flush moves them on with the bit cleared.
    std::vector<std::unique_ptr<FrameDescriptor>> queued;
    for (int i = 0; i < 3; ++i) {
        queued.push_back(PatternFrame(32, 16, kLiveVideo | FRAME_RECORD));
        display->InputQueue()->Push(queued.back().get());
    }
    display->Flush();
    ASSERT_EQ(out.Count(), 3);
    for (auto& f : queued) {
        EXPECT_EQ(out.Pop(0), f.get());
        EXPECT_EQ(f->flags, (kLiveVideo | FRAME_RECORD) & ~uint32_t{FRAME_DISPLAY});
    }

    StartDisplay();
    const auto before = PatternFrame(32, 16, 0);
    for (auto& f : queued)
        EXPECT_EQ(PassThrough(f.get()), f.get());
    for (auto& f : queued) {
        EXPECT_EQ(f->flags, uint32_t{FRAME_RECORD} | FRAME_CONVERT);
        EXPECT_TRUE(std::equal(f->pixels24, f->pixels24 + 32 * 16 * 3, before->pixels24));
    }
    EXPECT_TRUE(sizes.empty());
    EXPECT_FALSE(display->Graph().Running());
}

TEST_F(DisplayWorker, AWindowClosureThatSuppliesNothingNeverBlocksTheGuiThread)
{
    supplyWindow = false;
    StartDisplay();
    auto frame = PatternFrame(32, 16, kLiveVideo);
    display->InputQueue()->Push(frame.get());
    // Asked again each step; the GUI thread always comes back.
    ASSERT_TRUE(ServeUntil(gui, [&] { return windowRequests >= 3; }));
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(display->InputQueue()->Count(), 1);  // no frame taken before a window is known
    display->Stop();
    EXPECT_EQ(display->InputQueue()->Pop(0), frame.get());
}

TEST_F(DisplayWorker, NoWindowRunsTheGraphWithoutOne)
{
    window = nullptr;
    StartDisplay();
    auto frame = PatternFrame(32, 16, kLiveVideo);
    display->InputQueue()->Push(frame.get());
    ASSERT_TRUE(ServeUntil(gui, [&] { return out.Count() == 1; }));
    EXPECT_TRUE(display->Graph().Running());
    EXPECT_EQ(Pulses(DISPLAY_STATE_VIDEO), 1);
    repaint();  // nothing to paint into
    EXPECT_EQ(surface.samples(), 0);
    EXPECT_EQ(surface.presents, 0);
}

TEST_F(DisplayWorker, AFrameHeldAtStopTravelsOn)
{
    StartDisplay();
    auto frame = PatternFrame(32, 16, kLiveVideo);
    display->InputQueue()->Push(frame.get());
    ASSERT_TRUE(ServeUntil(gui, [&] { return starts == 1; }));  // held for the next step
    display->Stop();
    EXPECT_EQ(out.Pop(0), frame.get());
    EXPECT_EQ(frame->flags & (uint32_t{FRAME_DISPLAY} | FRAME_KIND_MASK), 0u);
}

// A graph whose stream came out narrower than the frame: the frame is not
// written into the smaller buffer.
class DisplayOnRoundingSource : public DisplayFixture {
protected:
    DisplayOnRoundingSource() : DisplayFixture(MakeElements()) {}
    static PreviewElements MakeElements()
    {
        EXPECT_TRUE(RegisterRoundingFrameSource());
        PreviewElements e;
        e.source = kRoundingFrameSource;
        return e;
    }
};

TEST_F(DisplayOnRoundingSource, AFrameLargerThanTheBufferIsScaledIntoIt)
{
    StartDisplay();
    auto frame = PatternFrame(50, 20, kLiveVideo);
    display->InputQueue()->Push(frame.get());
    ASSERT_TRUE(ServeUntil(gui, [&] { return out.Count() == 1; }));
    EXPECT_EQ(display->DisplayedWidth(), 50);
    ASSERT_TRUE(display->Graph().Running());
    EXPECT_EQ(display->Graph().Width(), 48);
    EXPECT_EQ(Pulses(DISPLAY_STATE_VIDEO), 1);
    EXPECT_TRUE(Shows(*this, ShownPattern(50, 20, 48, 20)));
}

}  // namespace
}  // namespace trv::testing
