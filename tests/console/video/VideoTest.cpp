// Before Qt, whose `slots` keyword would take the model's member of that name.
#include "sim/source/CardCapture.h"

#include <filesystem>
#include <regex>

#include <QCheckBox>
#include <QImage>
#include <QScrollArea>
#include <QTabBar>

#include "console/video/RenderControl.h"
#include "engine/records/DisplayState.h"
#include "engine/save/SaverThread.h"
#include "tests/console/shell/ShellFixture.h"
#include "tests/engine/support/GrabPacedSleeper.h"

namespace {

using namespace shelltest;
using trv::RecordingUiPrompts;

std::string HdmiBench(const std::string& source)
{
    return R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": )" + source + " } } ] }";
}

class VideoTest : public ShellFixture {
protected:
    TVideo& Video() { return *app_->Forms().video; }
    template <class T>
    T* Control(const char* name)
    {
        return Video().findChild<T*>(name);
    }
    QTabBar* Tabs() { return Control<QTabBar>("TS_Tabs"); }
    QString Message() { return Control<QLabel>("SH_Message")->text(); }
    bool MessageShown() { return Control<QFrame>("PNL_MessagePanel")->isVisible(); }
    QString Panel(int i) { return Control<QLabel>(QString("SB_Status_Panel%1").arg(i).toUtf8().constData())->text(); }
    void Pulse(uint64_t state, uint64_t changed = 0) { TVideo::OnDisplayStatus(&Video(), "Display", changed, state); }

    // Opens the HDMI input of a one-card bench and waits for painted pictures.
    void OpenLive(const std::string& source)
    {
        UseBench(HdmiBench(source));
        StartToList();
        Open(0, 0);
        RenderControl* render = Video().Render();
        ASSERT_TRUE(consoletest::WaitUntil([&] { return render->isVisible() && render->PresentedPicture() >= 3; }))
            << "no picture reached the preview window";
    }
    void ClickTab(int i)
    {
        Tabs()->setCurrentIndex(i);
        Video().TS_TabsClick(Tabs());
    }
    std::string Dir()
    {
        std::string dir = std::string(std::getenv("TRV_SIM_STATE_DIR")) + "/files";
        std::filesystem::create_directories(dir);
        return dir;
    }

    // A test that installs it leaves it to the workers until the console is
    // stopped: one may have fetched it just before the test restores the
    // clock, and still be inside it.
    enginetest::GrabPacedSleeper grabPaced_{time_};
};

// Y'CbCr (Cr, Y, Cb order) to R'G'B' as the formula of the window, for the expected colours.
QRgb Expected(int cr, int y, int cb)
{
    const uint32_t v = TVideo::YCbCrToRgb(y, cb, cr);
    return qRgb((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

// The 8 bars of the model's pattern, left to right: which of R, G, B are lit.
constexpr int kBarBits[8] = {7, 6, 3, 2, 5, 4, 1, 0};

// The bars at mid height, each against the colour its lit components give.
void ExpectBars(const QImage& shown, bool ycbcr)
{
    for (int bar = 0; bar < 8; ++bar) {
        SCOPED_TRACE(bar);
        const QRgb got = shown.pixel(shown.width() * (2 * bar + 1) / 16, shown.height() / 2);
        // Lit components are near full scale, dark ones near 0 (the pattern's texture is 5 bits).
        int lit[3];
        for (int k = 0; k < 3; ++k)
            lit[k] = (kBarBits[bar] >> (2 - k)) & 1 ? 240 : 16;
        const QRgb want = ycbcr ? Expected(lit[0], lit[1], lit[2]) : qRgb(lit[0], lit[1], lit[2]);
        EXPECT_NEAR(qRed(got), qRed(want), 40);
        EXPECT_NEAR(qGreen(got), qGreen(want), 40);
        EXPECT_NEAR(qBlue(got), qBlue(want), 40);
    }
}

TEST_F(VideoTest, LiveBarsShowTheRgbSourceColours)
{
    OpenLive(R"({ "mode": "1920x1080p60", "motion": 0, "pattern": "bars", "color": "rgb" })");
    ExpectBars(Video().Render()->grab().toImage(), false);
    consoletest::SaveScreenshot(Video(), "video_live_bars_rgb");
}

TEST_F(VideoTest, LiveBarsShowTheYCbCrSourceConverted)
{
    OpenLive(R"({ "mode": "1920x1080p60", "motion": 0, "pattern": "bars", "color": "ycbcr444" })");
    ExpectBars(Video().Render()->grab().toImage(), true);
    consoletest::SaveScreenshot(Video(), "video_live_bars_ycbcr");
}

// The pictures come at the render control's size, also after the window
// changed it, and show the same bars: a picture that follows a resize is
// never one nobody wrote.
TEST_F(VideoTest, PicturesFollowTheRenderControlsSize)
{
    OpenLive(R"({ "mode": "1920x1080p60", "motion": 0, "pattern": "bars", "color": "rgb" })");
    RenderControl* render = Video().Render();
    // A picture that came after the call, drawn at the control's size.
    const auto atControlSize = [&] {
        const int seen = render->NewPictures();
        return consoletest::WaitUntil(
            [&] { return render->PresentedPicture() > seen && render->PresentedSize() == render->size(); });
    };
    EXPECT_TRUE(atControlSize());
    Video().resize(Video().width() + 200, Video().height() + 100);
    ASSERT_TRUE(consoletest::WaitUntil([&] { return render->width() > 800; }));
    EXPECT_TRUE(atControlSize()) << render->PresentedSize().width() << " for " << render->width();
    ExpectBars(render->grab().toImage(), false);
    Click(Control<QCheckBox>("CB_Scaling"));
    EXPECT_EQ(render->size(), QSize(1920, 1080));
    EXPECT_TRUE(atControlSize());
    ExpectBars(render->grab().toImage(), false);
}

TEST_F(VideoTest, TheTopRowIsAtTheTop)
{
    // The ramp's green grows from the top line down.
    OpenLive(R"({ "mode": "1280x720p60", "motion": 0, "pattern": "ramp" })");
    const QImage shown = Video().Render()->grab().toImage();
    EXPECT_LT(qGreen(shown.pixel(shown.width() / 2, 0)), 24);
    EXPECT_GT(qGreen(shown.pixel(shown.width() / 2, shown.height() - 1)), 230);
}

TEST_F(VideoTest, FitAndAspectModesSizeTheRenderControl)
{
    UseBench("");
    StartToList();
    TVideo& video = Video();
    QWidget* viewport = Control<QScrollArea>("SC_Live")->viewport();
    video.resize(video.width() + 1000 - viewport->width(), video.height() + 1000 - viewport->height());
    ASSERT_TRUE(consoletest::WaitUntil([&] { return viewport->size() == QSize(1000, 1000); }));
    video.OnDisplaySize(1920, 1080);
    EXPECT_EQ(video.Render()->size(), QSize(1000, 562));
    video.OnDisplaySize(1080, 1920);
    EXPECT_EQ(video.Render()->size(), QSize(562, 1000));
    // No picture size: the control keeps the size it has.
    video.OnDisplaySize(0, 0);
    EXPECT_EQ(video.Render()->size(), QSize(562, 1000));
    video.OnDisplaySize(1920, 1080);
    Click(Control<QCheckBox>("CB_LockAspect"));
    EXPECT_EQ(video.Render()->size(), QSize(1000, 1000));
    Click(Control<QCheckBox>("CB_Scaling"));
    EXPECT_EQ(video.Render()->size(), QSize(1920, 1080));
    EXPECT_FALSE(Control<QCheckBox>("CB_LockAspect")->isEnabled());
}

TEST_F(VideoTest, StatusPulsesShowMessagesAfterTheDelay)
{
    UseBench("");
    StartToList();
    TVideo& video = Video();
    ASSERT_EQ(video.ErrorDisplayDelay(), 15);
    struct Step {
        uint64_t state;
        int times;
        bool shown;
        const char* text;  // of a shown message
    };
    const Step steps[] = {
        {trv::DISPLAY_STATE_VIDEO, 1, false, ""},
        {trv::DISPLAY_STATE_UNSTABLE, 14, false, ""},
        {trv::DISPLAY_STATE_VIDEO, 1, false, ""},  // resets the count
        {trv::DISPLAY_STATE_BAD_COLOR_SPACE, 14, false, ""},
        {trv::DISPLAY_STATE_BAD_COLOR_SPACE, 1, true, "Unsupported color space"},
        {trv::DISPLAY_STATE_VIDEO, 1, false, ""},
        {trv::DISPLAY_STATE_NO_SIGNAL, 1, true, "No Signal"},  // a lost link: at once
        {trv::DISPLAY_STATE_VIDEO, 1, false, ""},
        {trv::DISPLAY_STATE_PIXEL_CLOCK, 1, true, "Pixel clock out of range"},
        {trv::DISPLAY_STATE_UNSTABLE, 15, true, "Signal unstable"},
        {trv::DISPLAY_STATE_BAD_COLOR_SPACE, 15, true, "Unsupported color space"},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        for (int i = 0; i < s.times; ++i)
            Pulse(s.state);
        EXPECT_EQ(MessageShown(), s.shown);
        EXPECT_EQ(video.Render()->isVisible(), !s.shown);
        if (s.shown) {
            EXPECT_EQ(Message(), s.text);
        }
    }
    // Preview failed shows once, with the lasting bit set in the changed bits only once.
    Pulse(trv::DISPLAY_STATE_VIDEO);
    Pulse(trv::DISPLAY_STATE_VIDEO | trv::DISPLAY_STATE_PREVIEW_FAILED, trv::DISPLAY_STATE_PREVIEW_FAILED);
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(Message(), "Preview failed");
    Pulse(trv::DISPLAY_STATE_VIDEO | trv::DISPLAY_STATE_PREVIEW_FAILED);
    EXPECT_EQ(Message(), "Preview failed");
}

TEST_F(VideoTest, EachMessagePanelLooksItsPart)
{
    UseBench("");
    StartToList();
    Video().show();
    struct Look {
        uint64_t state;
        const char* shot;
    };
    for (const Look& l :
         {Look{trv::DISPLAY_STATE_NO_SIGNAL, "no_signal"}, Look{trv::DISPLAY_STATE_UNSTABLE, "unstable"},
          Look{trv::DISPLAY_STATE_IDLE, "logo"}, Look{trv::DISPLAY_STATE_BAD_COLOR_SPACE, "color_space"},
          Look{trv::DISPLAY_STATE_PIXEL_CLOCK, "pixel_clock"},
          Look{trv::DISPLAY_STATE_PREVIEW_FAILED, "preview_failed"}}) {
        Pulse(trv::DISPLAY_STATE_VIDEO);
        for (int i = 0; i < 15; ++i)
            Pulse(l.state, l.state == trv::DISPLAY_STATE_PREVIEW_FAILED ? l.state : 0);
        EXPECT_TRUE(MessageShown());
        EXPECT_EQ(Control<QFrame>("PNL_Logo")->isVisible(), l.state == trv::DISPLAY_STATE_IDLE);
        consoletest::SaveScreenshot(Video(), std::string("video_message_") + l.shot);
    }
}

TEST_F(VideoTest, ALostSignalOfTheModelShowsNoSignal)
{
    UseBench(HdmiBench(R"({ "mode": "640x480p60", "faults": [ { "kind": "noSignal", "at": 300 } ] })"));
    StartToList();
    Open(0, 0);
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MessageShown() && Message() == "No Signal"; }));
    consoletest::SaveScreenshot(Video(), "video_model_no_signal");
}

// A hot-plug pulse long enough to take the source's link down (the source
// drops it 100 ms into the pulse and brings it back 200 ms after) shows "No
// Signal" while the link is down: the grab worker sees the loss within two
// frames, and the window shows it at once. When the link is back, the
// capture starts again by itself and the live picture returns. A short pulse
// (the link down for about a quarter of a second) and a long one.
//
// The model's time stands still from the grab worker's report of the loss
// until the window has shown it, as the grab worker alone would otherwise run
// it past the link's return while the frame that tells of the loss is still
// on its way round the ring. The live picture counts from the grab worker's
// report that frames arrive again: pictures of frames read before the loss
// may still be on their way after the pulse.
TEST_F(VideoTest, AHotPlugPulseShowsNoSignalWhileTheLinkIsDownThenTheLivePicture)
{
    ASSERT_NO_FATAL_FAILURE(OpenLive(R"({ "mode": "1920x1080p60" })"));
    trv::ScopedTime paced(&grabPaced_, &time_);
    sim::VideoSource& source = sim::CaptureOf(bench_->card(0))->activeSource();
    const int64_t framePeriod = sim::VideoSource::framePeriodNs(source.settings().video.mode);
    const auto now = [&] { return bench_->clock().nowNs(); };

    // The test's own handle on the previewed source drives its hot-plug line.
    int type = 0, hdmi = 0;
    while (TRVAPI_Device_EnumInputs(0, hdmi, &type) == 0 && type != INPUT_TYPE_HDMI)
        ++hdmi;
    void* handle = nullptr;
    ASSERT_GE(TRVAPI_Device_GetSourceHandle(0, hdmi, 0, &handle), 0);

    RenderControl* render = Video().Render();
    struct Seen {
        std::function<bool()> noSignalShown;
        std::function<bool()> linkUp;
        std::function<int64_t()> now;
        std::function<int()> pictures;
        enginetest::GrabPacedSleeper& time;
        int64_t signalLostNs = -1;  // model time the grab worker's signal bit fell
        bool signalBack = false;    // and rose again after
        int picturesAtBack = 0;     // the pictures announced until then
        int noSignalPulses = 0;
        int shownAtPulse = 0;  // the no-signal pulse that brought the message up
        bool noSignalWhileDown = false;
    } seen{[this] { return MessageShown() && Message() == "No Signal"; }, [&] { return source.stateAt(now()).signal; },
           now, [render] { return render->NewPictures(); }, grabPaced_};
    // The grab worker waits for this call, so the model's time stands still.
    const trv::StateCallback onGrab = [](void* data, const std::string&, uint64_t changed, uint64_t state) {
        auto* s = static_cast<Seen*>(data);
        if (!(changed & trv::GRAB_STATE_SIGNAL))
            return;
        if (!(state & trv::GRAB_STATE_SIGNAL) && s->signalLostNs < 0) {
            s->signalLostNs = s->now();
            if (s->shownAtPulse == 0)
                s->time.StopTime();
        } else if ((state & trv::GRAB_STATE_SIGNAL) && s->signalLostNs >= 0 && !s->signalBack) {
            s->signalBack = true;
            s->picturesAtBack = s->pictures();
        }
    };
    // Runs after the window's own listener, so it sees what the pulse showed.
    const trv::StateCallback onDisplay = [](void* data, const std::string&, uint64_t, uint64_t state) {
        auto* s = static_cast<Seen*>(data);
        if (state & trv::DISPLAY_STATE_NO_SIGNAL)
            ++s->noSignalPulses;
        if (!s->noSignalShown())
            return;
        if (s->shownAtPulse == 0)
            s->shownAtPulse = s->noSignalPulses;
        if (!s->linkUp())
            s->noSignalWhileDown = true;
        s->time.GoOn();
    };
    trv::GenericThread* grab = Core().Grab()->Thread();
    trv::GenericThread* display = Core().Display()->Thread();
    grab->AddStateListener(onGrab, &seen, trv::GRAB_STATE_SIGNAL);
    display->AddStateListener(onDisplay, &seen, ~uint64_t{0});
    struct Listening {
        std::function<void()> end;
        ~Listening() { end(); }
    } listening{[&] {
        grab->RemoveStateListener(onGrab, &seen);
        display->RemoveStateListener(onDisplay, &seen);
        grabPaced_.GoOn();
        TRVAPI_Device_ReleaseSourceHandle(&handle);
    }};
    for (int ms : {150, 3000}) {
        SCOPED_TRACE(ms);
        seen.signalLostNs = -1;
        seen.signalBack = false;
        seen.noSignalWhileDown = false;
        seen.noSignalPulses = seen.shownAtPulse = 0;
        const int64_t low = now();
        ASSERT_EQ(TRVAPI_HPD_Low(handle), 0);
        ASSERT_TRUE(consoletest::PollUntil([&] { return now() >= low + ms * 1'000'000LL; }));
        if (ms == 3000)
            consoletest::SaveScreenshot(Video(), "video_hot_plug_no_signal");
        ASSERT_EQ(TRVAPI_HPD_High(handle), 0);
        // The link back, the capture starts again and new pictures come.
        ASSERT_TRUE(consoletest::WaitUntil([&] {
            return seen.signalBack && !MessageShown() && render->isVisible() &&
                   render->PresentedPicture() >= seen.picturesAtBack + 3;
        })) << "no live picture after the link came back";
        EXPECT_TRUE(seen.noSignalWhileDown) << "the window showed no lost link while it was down";
        EXPECT_EQ(seen.shownAtPulse, 1) << "the lost link shows with the first no-signal frame";
        const int64_t drop = low + sim::VideoSource::kUnplugAfterNs;
        EXPECT_GE(seen.signalLostNs, drop);
        EXPECT_LE(seen.signalLostNs - drop, 2 * framePeriod);
    }
}

TEST_F(VideoTest, AnUnstableSourceOfTheModelShowsSignalUnstable)
{
    UseBench(HdmiBench(R"({ "mode": "640x480p60", "faults": [ { "kind": "unstable", "at": 300 } ] })"));
    StartToList();
    Open(0, 0);
    ASSERT_TRUE(consoletest::WaitUntil([&] { return MessageShown() && Message() == "Signal unstable"; }))
        << Message().toStdString();
    consoletest::SaveScreenshot(Video(), "video_model_signal_unstable");
}

TEST_F(VideoTest, YCbCrDrawsByTheFormulaAndShortDataStaysBlack)
{
    EXPECT_EQ(TVideo::YCbCrToRgb(235, 128, 128), (254u << 16) | (255u << 8) | 254u);
    EXPECT_EQ(TVideo::YCbCrToRgb(16, 128, 128), 0u);
    EXPECT_EQ(TVideo::YCbCrToRgb(0, 128, 128), 0u);            // negative sums limit to 0
    EXPECT_EQ(TVideo::YCbCrToRgb(255, 255, 255) >> 16, 255u);  // and large ones to 255

    trv::SnapshotDescriptor s;
    s.width = 3;
    s.height = 2;
    s.colorSpace = 1;
    s.deep = 1;
    s.bitsPerPixel = 48;
    // Deep components are little-endian words, Cr, Y, Cb per pixel; one pixel and a half only.
    s.pixels = {0x00, 128, 0x00, 235, 0x00, 128, 0x00, 128, 0x00};
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    TVideo::DrawSnapshot(s, image);
    EXPECT_EQ(image.pixel(0, 0), qRgb(254, 255, 254));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 1), qRgb(0, 0, 0));
}

TEST_F(VideoTest, SaveFiltersFollowDepthAndColourSpace)
{
    struct Case {
        int bits, space;
        std::vector<int32_t> codes;
        std::vector<std::string> patterns;
    };
    const Case cases[] = {
        {24, 0, {0, 1, 3, 5, 6, 8}, {"*.JPG", "*.PPM", "*.PNG", "*.BMP", "*.RAW", "*.ASC"}},
        {24, 2, {10, 6, 8, 11, 12}, {"*.JPG", "*.RAW", "*.ASC", "*.YUV", "*.IYU"}},
        {30, 0, {2, 4, 7, 9}, {"*.PPM", "*.PNG", "*.RAW", "*.ASC"}},
        {48, 1, {7, 9}, {"*.RAW", "*.ASC"}},
    };
    for (const Case& c : cases) {
        trv::SnapshotDescriptor s;
        s.bitsPerPixel = static_cast<uint16_t>(c.bits);
        s.colorSpace = c.space;
        std::vector<int32_t> codes;
        std::vector<std::string> patterns;
        for (const trv::FileFilter& f : TVideo::SaveFilters(s, codes))
            patterns.push_back(f.patterns.at(0));
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(patterns, c.patterns);
    }
}

TEST_F(VideoTest, SnapshotTabsTakeSaveLoadAndClose)
{
    OpenLive(R"({ "mode": "640x480p60", "motion": 0 })");
    TVideo& video = Video();
    video.SetSnapshotEnabled(true);
    Click(Control<QPushButton>("BTN_Single"));
    ASSERT_TRUE(consoletest::WaitUntil([&] { return Tabs()->count() == 2; }));
    EXPECT_TRUE(std::regex_match(Tabs()->tabText(1).toStdString(), std::regex("Snap_[0-9]+")));
    ClickTab(1);
    trv::SnapshotDescriptor* snap = Core().GetSnapshot(0);
    ASSERT_NE(snap, nullptr);
    EXPECT_TRUE(Control<QScrollArea>("SC_SnapShots")->isVisible());
    EXPECT_TRUE(Control<QPushButton>("BTN_SaveSnap")->isEnabled());
    EXPECT_EQ(Panel(1), "RGB 640 x 480 - 24 bpp");
    EXPECT_EQ(Panel(2), "<Not saved>");
    const QImage& drawn = video.SnapshotBitmap();
    for (QPoint p : {QPoint(0, 0), QPoint(639, 0), QPoint(320, 240), QPoint(0, 479), QPoint(639, 479)}) {
        const uint8_t* px = snap->pixels.data() + (p.y() * 640 + p.x()) * 3;
        EXPECT_EQ(drawn.pixel(p), qRgb(px[0], px[1], px[2]));
    }
    consoletest::SaveScreenshot(video, "video_snapshot_rgb");

    // A save that fails leaves the record as it was.
    const std::string saved = Dir() + "/taken.PNG";
    ui_.boxes.Script(RecordingUiPrompts::FileAnswer{trv::FileChoice{"/nonexistent/x.PNG", 3}});
    Click(Control<QPushButton>("BTN_SaveSnap"));
    std::vector<RecordingUiPrompts::Prompt> asked = ui_.takePrompts();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].file.title, "Save Image as");
    EXPECT_EQ(asked[1].text, "Failed to save image");
    EXPECT_EQ(snap->saved, 0);
    EXPECT_EQ(snap->path, "");
    // The third type is PNG for an 8-bit RGB picture.
    ui_.boxes.Script(RecordingUiPrompts::FileAnswer{trv::FileChoice{saved, 3}});
    Click(Control<QPushButton>("BTN_SaveSnap"));
    asked = ui_.takePrompts();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, RecordingUiPrompts::Kind::SaveFile);
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(snap->name, "taken");
    EXPECT_EQ(Tabs()->tabText(1), "taken");
    EXPECT_EQ(Panel(2).toStdString(), saved);

    // Loaded back, it is the same picture in a new last tab.
    EXPECT_EQ(video.LoadImageFile(saved), "LoadImg_1");
    ASSERT_EQ(Tabs()->count(), 3);
    EXPECT_TRUE(Core().GetSnapshot(1)->pixels == snap->pixels);

    // Deleting the selected last tab selects the new last one.
    ClickTab(2);
    Click(Control<QPushButton>("BTN_Close"));
    EXPECT_EQ(Tabs()->count(), 2);
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    EXPECT_EQ(Core().GetSnapshotCount(), 1);
}

TEST_F(VideoTest, AYCbCrSnapshotTabDrawsConverted)
{
    UseBench("");
    StartToList();
    auto s = Core().NewSnapshot();
    s->width = 256;
    s->height = 64;
    s->colorSpace = 2;
    s->bitsPerPixel = 24;
    s->name = "ycbcr";
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            s->pixels.insert(s->pixels.end(),
                             {static_cast<uint8_t>(y * 4), static_cast<uint8_t>(x), static_cast<uint8_t>(255 - y * 4)});
    Core().AddSnapshot(std::move(s));
    Video().RefreshSnapshotTabs();
    Video().show();
    ClickTab(1);
    EXPECT_EQ(Panel(1), "YCbCr 4:2:2 256 x 64 - 24 bpp");
    EXPECT_EQ(Video().SnapshotBitmap().pixel(200, 10), Expected(40, 200, 215));
    consoletest::SaveScreenshot(Video(), "video_snapshot_ycbcr");
}

}  // namespace
