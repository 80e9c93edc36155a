/*
 * The simulated cards, driven through the library's own hardware classes, are checked here against
 * what their sources should send. Each test describes a bench in JSON, opens its cards and starts
 * a capture. It then moves the manual clock, latches the arbiter and reads blocks, comparing each
 * with the model's expected DMA read and its trailer frame number with the start time. The arbiter
 * is latched before each read, and the latched frame is the one sent even when later frames have
 * arrived. Tests that loop over cases call TearDown and SetUp between cases, so each case opens a
 * fresh bench.
 */
#include <gtest/gtest.h>

#include "device/kernels/FieldMerge.h"
#include "device/kernels/StreamMerge.h"
#include "sim/source/CardCapture.h"
#include "sim/source/TestPatternGen.h"
#include "tests/sim/source/CaptureSupport.h"

// The library's own classes drive the model and put its streams back together.
using namespace trv::dev;

namespace {

// The library's VESA 10-bit map, as its LVDS inputs commit it at open.
const int32_t kVesa10[35] = {16, 17, 18, 19, 20, 21, 32, 33, 34, 35, 36, 37, 48, 49, 50, 51, 52, 53,
                             0,  1,  2,  22, 23, 38, 39, 54, 55, -1, 24, 25, 40, 41, 56, 57, -1};
// The 8-bit map keeps the first 27 entries of kVesa10 and marks the last eight unused with -1.
const int32_t kVesa8[35] = {16, 17, 18, 19, 20, 21, 32, 33, 34, 35, 36, 37, 48, 49, 50, 51, 52, 53,
                            0,  1,  2,  22, 23, 38, 39, 54, 55, -1, -1, -1, -1, -1, -1, -1, -1};

// Builds the settings the expected-data helpers take from a mode name, colour format and depth;
// the mode name must be one FindVideoMode finds.
sim::VideoSettings Video(const std::string& mode, sim::ColorFormat color, int depth)
{
    sim::VideoSettings v;
    v.mode = *sim::FindVideoMode(mode);
    v.color = color;
    v.depth = depth;
    return v;
}

// What a card that sees the whole picture sends for one frame (or field).
std::vector<uint8_t> Expected(const sim::VideoSettings& v, int format, int64_t frame, int field = 0)
{
    // Sets no origin and spans the mode's full active width and height, so it matches only an
    // uncropped capture.
    sim::CardReadout r;
    r.video = v;
    r.frame = static_cast<uint32_t>(frame);
    r.field = field;
    r.pixelFormat = format;
    r.width = v.mode.hActive;
    r.lines = v.mode.vActive;
    return sim::ExpectedDmaRead(r);
}

using Capture = sourcetest::CaptureFixture;

TEST_F(Capture, ContinuousBlocksAreTheSourcesFrames)
{
    // Each case pairs a bench input with the library pixel format to capture it in and the pixels
    // per clock that both the bench card and its hardware object get.
    struct Case {
        const char* model;
        const char* input;
        const char* mode;
        const char* color;
        sim::ColorFormat colorFormat;
        int depth;
        int format;
        int pixelsPerClock;
    } cases[] = {
        {"hdmi-dvi", "hdmi", "1920x1080p60", "rgb", sim::ColorFormat::Rgb, 8, 1, 1},
        {"hdmi-dvi", "dvi", "1280x1024p60", "ycbcr444", sim::ColorFormat::YCbCr444, 10, 5, 1},
        {"displayport", "dp", "1280x720p60", "ycbcr422", sim::ColorFormat::YCbCr422, 12, 22, 2},
        {"lvds", "lvds", "1280x1024p60", "rgb", sim::ColorFormat::Rgb, 10, 16, 1},
        {"lvds", "lvds", "1280x1024p60", "rgb", sim::ColorFormat::Rgb, 8, 3, 2},  // dual link
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.mode);
        // The bench JSON is assembled from the case, so the model's mode, colour and depth are the
        // ones the expected data is built from.
        UseBench(std::string(R"({ "cards": [ { "model": ")") + c.model +
                 R"(", "serial": "X001F0001", "pixelsPerClock": )" + std::to_string(c.pixelsPerClock) +
                 R"(, "inputs": { ")" + c.input + R"(": { "mode": ")" + c.mode + R"(", "color": ")" + c.color +
                 R"(", "depth": )" + std::to_string(c.depth) + " } } } ] }");
        OpenCards();
        hw(0)->pixelsPerClock = c.pixelsPerClock;
        if (std::string(c.input) == "dvi") {
            // Only the DVI case writes 1 to the nios control, the one step that sets it apart from
            // the HDMI case on the same model.
            ASSERT_EQ(hw(0)->nios->WriteControl(1), 0);
        }
        if (std::string(c.model) == "lvds")
            static_cast<Hardware_TRV04_LVDS*>(hw(0))->lvdsMux.SetMapping(c.depth, c.depth == 8 ? kVesa8 : kVesa10);
        const sim::VideoSettings v = Video(c.mode, c.colorFormat, c.depth);
        // before and after bracket the start, giving the window the first frame is checked
        // against.
        const int64_t before = nowNs();
        std::vector<uint8_t> block(StartCapture(0, c.format));
        const int64_t after = nowNs();
        // The read is the whole picture plus a 32-byte trailer: for 1920x1080 in format 1 at 3
        // bytes a pixel, 1920 × 1080 × 3 + 32 = 6,220,832 bytes.
        ASSERT_EQ(block.size(), size_t(sim::BytesPerPixel(c.format)) * v.mode.hActive * v.mode.vActive + 32);

        // The frames held come oldest first, each the one after the last,
        // until none is left.
        advanceMs(40);
        std::vector<int64_t> frames;
        // Each pass latches before reading; the loop ends after 10 frames or at the first read
        // that does not return 0, which is 1 when no frame is ready.
        for (hw(0)->arb.Latch(); frames.size() < 10 && ReadVideo(0, block) == 0; hw(0)->arb.Latch()) {
            frames.push_back(FrameOf(block));
            EXPECT_TRUE(block == Expected(v, c.format, frames.back()));
        }
        ASSERT_FALSE(frames.empty());
        // The oldest frame held must be the first to begin after the start, no later than one
        // period past its end.
        EXPECT_TRUE(FirstAfterStart(frames[0], before, after, v.mode)) << frames[0];
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], frames[i - 1] + 1);
        // The next frame comes when it is complete.
        advanceMs(17);
        hw(0)->arb.Latch();
        ASSERT_EQ(ReadVideo(0, block), 0);
        EXPECT_EQ(FrameOf(block), frames.back() + 1);
        EXPECT_TRUE(block == Expected(v, c.format, frames.back() + 1));
        // Resets the fixture for the next case; SetUp's namespace step runs once per process, so
        // later cases keep the same shared-memory namespace.
        TearDown();
        SetUp();
    }
}

TEST_F(Capture, InterlacedFramesComeAsTwoFields)
{
    UseBench(
        R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "1920x1080i60", "pattern": "ramp" } } } ] })");
    OpenCards();
    const sim::VideoSettings v = [] {
        sim::VideoSettings s = Video("1920x1080i60", sim::ColorFormat::Rgb, 8);
        s.pattern = sim::TestPattern::Ramp;
        return s;
    }();
    const int64_t before = nowNs();
    // Each 1080i field is 540 lines, so a read is 1920 × 540 × 3 + 32 bytes, and the second buffer
    // takes the same size.
    std::vector<uint8_t> first(StartCapture(0, 1)), second(first.size());
    const int64_t after = nowNs();
    EXPECT_EQ(first.size(), 1920u * 540 * 3 + 32);
    advanceMs(80);  // a frame lasts 33.4 ms
    hw(0)->arb.Latch();
    ASSERT_EQ(ReadVideo(0, first), 0);
    const int64_t frame = FrameOf(first);
    EXPECT_TRUE(FirstAfterStart(frame, before, after, v.mode)) << frame;
    // The second field is read without another Latch: one latched frame yields field 0 and then
    // field 1.
    ASSERT_EQ(ReadVideo(0, second), 0);
    EXPECT_TRUE(first == Expected(v, 1, frame, 0));
    EXPECT_TRUE(second == Expected(v, 1, frame, 1));
    EXPECT_EQ(sim::TrailerField(first.data() + first.size() - 32), 0);
    EXPECT_EQ(sim::TrailerField(second.data() + second.size() - 32), 1);
    EXPECT_EQ(sim::TrailerFrame(second.data() + second.size() - 32), frame);
    // The library's weave gives the whole frame back.
    std::vector<uint8_t> woven(1920u * 1080 * 3);
    // The weave takes a line stride of 1920 × 3 bytes and 540 lines per field, giving back 1080
    // lines.
    ASSERT_EQ(MergeFields(first.data(), second.data(), woven.data(), 1920 * 3, 540), 0);
    EXPECT_TRUE(woven == sim::ExpectedPicture(v, 1, static_cast<uint32_t>(frame)));
}

TEST_F(Capture, SingleBlockModeHoldsTheFirstFrameAfterTheStart)
{
    UseBench(
        R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "640x480p60" } } } ] })");
    OpenCards();
    const sim::VideoSettings v = Video("640x480p60", sim::ColorFormat::Rgb, 8);
    const int64_t period = sim::VideoSource::framePeriodNs(v.mode);
    const int64_t before = nowNs();
    // Mode 3 puts both the data flow and the arbiter in single-block mode, as any mode other than
    // 1 does in StartCapture.
    std::vector<uint8_t> block(StartCapture(0, 1, 3));
    const int64_t after = nowNs();
    // Nothing is ready straight after the start; after 100 ms, about six periods, a block is.
    EXPECT_FALSE(hw(0)->arb.IsFrameReady());
    advanceMs(100);
    ASSERT_TRUE(hw(0)->arb.IsFrameReady());
    hw(0)->arb.Latch();
    // The block is read with ReadBlock directly, without ReadVideo's stream multiplexer step.
    ASSERT_EQ(hw(0)->ReadBlock(block.data(), int(block.size())), 0);
    const int64_t first = FrameOf(block);
    // The first frame that began after the start, though later ones came.
    EXPECT_GE(first * period, before);
    EXPECT_LT(first * period, after + period);
    sim::CardReadout r;
    r.video = v;
    r.frame = static_cast<uint32_t>(first);
    r.pixelFormat = 1;
    r.width = 640;
    r.lines = 480;
    r.statusBits = 0x10;  // single block captured
    EXPECT_TRUE(block == sim::ExpectedDmaRead(r));
}

TEST_F(Capture, CropReadsTheWindow)
{
    UseBench(
        R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "1280x720p60" } } } ] })");
    OpenCards();
    CaptureFormat crop;
    crop.cropEnabled = 1, crop.cropWidth = 640, crop.cropHeight = 360, crop.cropLeft = 101, crop.cropTop = 50,
    crop.pixelFormat = 2;
    // The crop goes in before StartCapture, so the frame geometry reports the window: 640 × 360 ×
    // 3 + 32 = 691,232 bytes.
    ASSERT_EQ(hw(0)->SetCrop(crop, 1), 0);
    std::vector<uint8_t> block(StartCapture(0, 2));
    ASSERT_EQ(block.size(), 640u * 360 * 3 + 32);
    advanceMs(40);
    hw(0)->arb.Latch();
    const sim::VideoSettings v = Video("1280x720p60", sim::ColorFormat::Rgb, 8);
    ASSERT_EQ(ReadVideo(0, block), 0);
    sim::CardReadout r;
    r.video = v;
    r.frame = FrameOf(block);
    r.pixelFormat = 2;
    // The expected readout takes the same origin and size, so only the window's pixels are
    // compared.
    r.x0 = 101, r.y0 = 50, r.width = 640, r.lines = 360;
    EXPECT_TRUE(block == sim::ExpectedDmaRead(r));
}

// Cards of an array each send their share; the library's merge of their
// payloads is the source picture.
TEST_F(Capture, ArrayStreamsMergeIntoTheSourcePicture)
{
    // Two cards split the line by pixels and merge in single mode; four split it by pairs and
    // merge in pairs mode.
    struct Case {
        int cards;
        const char* split;
        uint32_t merge;
    } cases[] = {{2, "pixels", MERGE_MODE_SINGLE}, {4, "pairs", MERGE_MODE_PAIRS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cards) + " " + c.split);
        std::string json =
            std::string(
                R"({ "cards": [ { "model": "lvds", "serial": "L001M0301", "array": "A", "inputs": { "lvds": { "mode": "1920x1200p60", "depth": 10, "split": ")") +
            c.split + R"(" } } })";
        for (int i = 1; i < c.cards; ++i)
            json += R"(, { "model": "lvds", "serial": "L001S030)" + std::to_string(1 + i) + R"(", "array": "A" })";
        UseBench(json + " ] }");
        OpenCards();
        std::vector<std::vector<uint8_t>> blocks(c.cards);
        int64_t masterFrom = 0;
        for (int i = c.cards - 1; i >= 0; --i) {  // slaves first, the master last
            static_cast<Hardware_TRV04_LVDS*>(hw(i))->lvdsMux.SetMapping(10, kVesa10);
            // masterFrom is taken before every start, so after the loop it holds the time just
            // before the master's start; only the master's start settles.
            masterFrom = nowNs();
            blocks[i].resize(StartCapture(i, 5, 1, i == 0));
        }
        const int64_t masterTo = nowNs();
        const sim::VideoSettings v = Video("1920x1200p60", sim::ColorFormat::Rgb, 10);
        // Every card takes its frames from the master's start on, and sends
        // the one the master latched.
        advanceMs(40);
        for (int i = 0; i < c.cards; ++i)
            hw(i)->arb.Latch();
        advanceMs(20);  // a later frame has arrived; the latched one is sent
        for (int i = 0; i < c.cards; ++i)
            ASSERT_EQ(ReadVideo(i, blocks[i]), 0);
        const int64_t frame = FrameOf(blocks[0]);
        EXPECT_TRUE(FirstAfterStart(frame, masterFrom, masterTo, v.mode)) << frame;
        for (int i = 1; i < c.cards; ++i)
            EXPECT_EQ(FrameOf(blocks[i]), frame) << i;
        // Each card sends 1920 / cards pixels of a line: 960 for two cards, 480 for four.
        const int width = 1920 / c.cards;
        // The merged picture is 1920 × 1200 at the 6 bytes per pixel that the merge is told.
        std::vector<uint8_t> merged(1920u * 1200 * 6);
        const int rc = c.cards == 2
                           ? MergeTwoStreams(c.merge, 6, blocks[0].data(), blocks[1].data(), merged.data(), width, 1200)
                           : MergeFourStreams(c.merge, 6, blocks[0].data(), blocks[1].data(), blocks[2].data(),
                                              blocks[3].data(), merged.data(), width, 1200);
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(merged == sim::ExpectedPicture(v, 5, static_cast<uint32_t>(frame)));
        TearDown();
        SetUp();
    }
}

TEST_F(Capture, AnLvdsMapOtherThanTheSourcesScramblesTheColours)
{
    UseBench(
        R"({ "cards": [ { "model": "lvds", "serial": "L001F0001", "inputs": { "lvds": { "mode": "640x480p60", "depth": 10, "lvdsMap": "jeita10" } } } ] })");
    OpenCards();
    // The card commits kVesa10 while the source sends with its "jeita10" map, so the block differs
    // from the source picture.
    static_cast<Hardware_TRV04_LVDS*>(hw(0))->lvdsMux.SetMapping(10, kVesa10);
    std::vector<uint8_t> block(StartCapture(0, 1));
    advanceMs(40);
    hw(0)->arb.Latch();
    const sim::VideoSettings v = Video("640x480p60", sim::ColorFormat::Rgb, 10);
    ASSERT_EQ(ReadVideo(0, block), 0);
    const int64_t frame = FrameOf(block);
    EXPECT_FALSE(block == Expected(v, 1, frame));
    // Pixel 5 of line 7 as the mux sees it.
    sim::LvdsReceiver rx = sim::LvdsReceiver::none();
    for (int c = 0; c < 35; ++c) {
        const int code = kVesa10[c];
        std::array<uint8_t, 12>* out[] = {&rx.red, &rx.green, &rx.blue};
        // Entries below 16, and the -1 entries, are skipped; the others pick channel (code >> 4) −
        // 1 and slot 2 + (code & 15), so code 33 stores its table index in green slot 3.
        if (code >= 16)
            (*out[(code >> 4) - 1])[2 + (code & 15)] = static_cast<uint8_t>(c);
    }
    const sim::Pixel12 sent = sim::SourcePixel(v, static_cast<uint32_t>(frame), 5, 7);
    // The source pixel goes out through the jeita10 map at 10 bits and back in through the
    // receiver.
    const sim::Pixel12 got = sim::ReceiveLvds(rx, sim::TransmitLvds(*sim::LvdsMapByName("jeita10"), 10, sent));
    const size_t at = (7 * 640 + 5) * 3;
    // Each stored byte is the received channel shifted right by 4.
    EXPECT_EQ(block[at], got.c[0] >> 4);
    EXPECT_EQ(block[at + 1], got.c[1] >> 4);
    EXPECT_EQ(block[at + 2], got.c[2] >> 4);
}

TEST_F(Capture, SkippedFramesAreNotSent)
{
    UseBench(
        R"({ "cards": [ { "model": "displayport", "serial": "D001F0201", "inputs": { "dp": { "mode": "640x480p60" } } } ] })");
    OpenCards();
    hw(0)->pixelsPerClock = 2;
    CaptureFormat f;
    f.pixelFormat = 1;
    hw(0)->SetPixelFormat(f);
    FrameGeometry g;
    g.bytesPerPixel = 3;
    g.trailerBytes = 32;
    ASSERT_EQ(hw(0)->GetFrameGeometry(&g), 0);
    CaptureRequest r;
    // With skip 2, two frames are dropped after each one sent, so sent frames are 3 apart.
    r.skip = 2;
    r.sequence = 1;
    ASSERT_EQ(hw(0)->SetupCapture(r, true), 0);
    std::vector<uint8_t> block(g.fieldBytes);
    std::vector<uint32_t> frames;
    // Polls in 10 ms steps, shorter than a 60 Hz period, for at most 400 ms until three frames
    // have come.
    for (int i = 0; i < 40 && frames.size() < 3; ++i) {
        advanceMs(10);
        hw(0)->arb.Latch();
        if (ReadVideo(0, block) == 0)
            frames.push_back(FrameOf(block));
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1], frames[0] + 3);
    EXPECT_EQ(frames[2], frames[1] + 3);
}

// On the fast clock the input is measured and the next frame is there at
// every look, so benchmarks never wait for the model, and never skip one.
TEST_F(Capture, FastClockHasTheNextFrameAtEveryLook)
{
    // No advanceMs is called here; the fast clock alone must have a frame ready at each read.
    UseBench(
        R"({ "clock": "fast", "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "640x480p60" } } } ] })");
    OpenCards();
    std::vector<uint8_t> block(StartCapture(0, 1));
    ASSERT_EQ(block.size(), 640u * 480 * 3 + 32);
    uint32_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        hw(0)->arb.Latch();
        ASSERT_EQ(ReadVideo(0, block), 0) << i;
        if (i > 0) {
            EXPECT_EQ(FrameOf(block), previous + 1);
        }
        previous = FrameOf(block);
        // The fill level is 1 after every read.
        EXPECT_EQ(hw(0)->arb.GetFillLevel(), 1u);
    }
}

}  // namespace
