/*
 * Drives a simulated capture card through the library's own classes and checks what the library
 * sees of the card's audio blocks, event records, scripted faults, hot-plug pulses, unstable
 * sources and link status. Each test describes its bench as JSON with UseBench and then calls
 * OpenCards, so that hw(0) has a card to return. After that, simulated time moves only through
 * advanceMs and advanceToMs. StartCapture arms the frame store, and a read through arb.Latch and
 * the smux shows which stream, audio or video, is waiting.
 */
#include <gtest/gtest.h>

#include "sim/source/AudioTones.h"
#include "trvapi32_errors.h"
#include "sim/source/CardCapture.h"
#include "sim/source/LinkEvents.h"
#include "tests/sim/source/CaptureSupport.h"

// The library's own classes drive the model and put its streams back together.
using namespace trv::dev;

namespace {

using Streams = sourcetest::CaptureFixture;

// Capture status bits the library makes of the frame-store status.
constexpr int kSizeChanged = 0x8;
// Built from the unsigned literal so that the set top bit gives a negative int with the same bit
// pattern, which compares directly with the int that ReadCaptureStatus returns.
constexpr int kHaltedFull = static_cast<int>(0x80000004u);

TEST_F(Streams, AudioBlocksComeAtTheRateWhileTheInputRuns)
{
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101",
                  "inputs": { "hdmi": { "mode": "640x480p60", "audioRate": 48000, "audioChannels": 2 } } } ] })");
    OpenCards();
    Hardware_TRV* h = hw(0);
    // Mask 0x03 selects two channels, matching audioChannels 2 and the mask passed to
    // GenerateAudioBlock below.
    h->audIn.SetChannelMask(0x03);
    const int units = h->audIn.GetBlockUnits();
    // A block is 16 × 2056 = 32896 bytes, which is the size of the read buffer below.
    ASSERT_EQ(units, 2056);
    StartCapture(0, 1);
    advanceMs(200);
    // Audio is held when capture starts, so 200 ms of input yields no block until SetHold(false).
    EXPECT_FALSE(h->smux.IsAudioPending()) << "held";
    h->audIn.SetHold(false);
    // At 48000 Hz, 4096 samples end 85.33 ms after the hold is released, so the block is not yet
    // due at 85 ms and is due at 86 ms.
    advanceMs(85);  // 4096 samples take 85.33 ms
    EXPECT_FALSE(h->smux.IsAudioPending());
    advanceMs(1);
    ASSERT_TRUE(h->smux.IsAudioPending());
    EXPECT_TRUE(h->smux.IsReady());
    // The mux is reset and audio is selected before each ReadBlock, and that read then returns the
    // audio block rather than video.
    h->smux.Reset();
    ASSERT_TRUE(h->smux.SelectAudio());
    std::vector<uint8_t> block(16 * units), expected(block.size());
    ASSERT_EQ(h->ReadBlock(block.data(), int(block.size())), 0);
    sim::AudioSettings a;
    a.rate = 48000;
    a.channels = 2;
    // Block index 0 is the first block after the hold, and the model generates the same bytes for
    // the same settings, mask and index.
    sim::GenerateAudioBlock(a, 0x03, 0, expected.data(), expected.size());
    EXPECT_TRUE(block == expected);
    EXPECT_FALSE(h->smux.IsAudioPending());
    // At about 386 ms after release, blocks 1, 2 and 3 have ended at 170.67, 256 and 341.33 ms,
    // and block 4 is not due until 426.67 ms.
    advanceMs(300);  // three more blocks wait, delivered in order
    for (uint64_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(h->smux.IsAudioPending()) << n;
        h->smux.Reset();
        ASSERT_TRUE(h->smux.SelectAudio());
        ASSERT_EQ(h->ReadBlock(block.data(), int(block.size())), 0);
        sim::GenerateAudioBlock(a, 0x03, n, expected.data(), expected.size());
        EXPECT_TRUE(block == expected) << n;
    }
    EXPECT_FALSE(h->smux.IsAudioPending());
    // A video read after the audio one gets video again.
    h->arb.Latch();
    // The buffer holds one RGB frame of 640 × 480 × 3 bytes plus 32 bytes, and the trailer byte is
    // checked 4 bytes from its end.
    std::vector<uint8_t> video(640 * 480 * 3 + 32);
    ASSERT_EQ(ReadVideo(0, video), 0);
    EXPECT_EQ(video[video.size() - 4], 0x4D) << "a video trailer";
}

TEST_F(Streams, EventRecordsReachTheLibraryWithRollovers)
{
    // A tick of 1 us wraps the card's 18-bit time every 262.144 ms.
    UseBench(R"({ "cards": [ { "model": "displayport", "serial": "D001F0201", "inputs": { "dp": { "tickNs": 1000,
                  "events": [ { "code": 130, "at": 100, "every": 250, "data": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13] },
                              { "code": 67, "at": 400, "data": [2] } ] } } } ] })");
    OpenCards();
    HWIO_EventLog& log = hw(0)->eventLog;
    // The log is cleared after 50 ms, so only the records between from and to are compared.
    advanceMs(50);
    EXPECT_EQ(log.Clear(), 0);
    const int64_t from = nowNs();
    advanceMs(700);
    const int64_t to = nowNs();
    std::vector<uint32_t> got;
    uint32_t dst[128];
    // The flag starts true so that the test shows ReadRecord clears it when nothing has
    // overflowed.
    bool overflow = true;
    int n;
    // ReadRecord returns the word count of one record, and 0 once the log is empty.
    while ((n = log.ReadRecord(overflow, 128, dst)) > 0)
        got.insert(got.end(), dst, dst + n);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(overflow);
    const sim::LinkEventList events = {{130, 100, 250, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}, {67, 400, 0, {2}}};
    const std::vector<uint32_t> expected = sim::LinkEventWords(events, 1000, from, to, 1000);
    EXPECT_EQ(got, expected);
    // AVI every 250 ms, a rollover every 262.144 ms.
    int rollovers = 0, avi = 0;
    // A header word carries the code in bits 24 to 31, the byte length (header included) in bits
    // 18 to 23 and the tick in the low 18 bits. A 13-byte AVI record has length 17, so the loop
    // steps (17 + 3) / 4 = 5 words.
    for (size_t i = 0; i < got.size(); i += ((got[i] >> 18 & 0x3F) + 3) / 4) {
        rollovers += (got[i] >> 24) == 0x44;
        avi += (got[i] >> 24) == 130;
    }
    // Within the 50 to 750 ms window, AVI records fall at 100, 350 and 600 ms and rollovers at
    // 262.144 and 524.288 ms.
    EXPECT_GE(avi, 2);
    EXPECT_GE(rollovers, 2);
}

// Without a timeline of its own an HDMI source sends its AVI InfoFrame once a
// second, the same bytes the card processor hands out.
TEST_F(Streams, TheDefaultTimelineCarriesTheAviInfoFrame)
{
    UseBench(
        R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "1280x720p60" } } } ] })");
    OpenCards();
    HWIO_EventLog& log = hw(0)->eventLog;
    EXPECT_EQ(log.Clear(), 0);
    advanceMs(1100);
    uint32_t dst[32];
    bool overflow = false;
    int n, avi = 0;
    std::vector<uint8_t> packet(34);
    // The 17 AVI bytes the card processor reports are the reference that each logged AVI record
    // must match.
    ASSERT_EQ(hw(0)->nios->ReadBlock(130, 17, packet.data()), 0);
    while ((n = log.ReadRecord(overflow, 32, dst)) > 0) {
        if (dst[0] >> 24 != 130)
            continue;
        ++avi;
        // Length 21 is the 4-byte header word plus the 17 data bytes.
        ASSERT_EQ((dst[0] >> 18) & 0x3F, 4u + 17u);
        for (int i = 0; i < 17; ++i)
            ASSERT_EQ((dst[1 + i / 4] >> (8 * (i % 4))) & 0xFF, packet[i]) << i;
    }
    EXPECT_GE(avi, 1);  // 1.1 s from whenever the clear came
    EXPECT_LE(avi, 2);
}

TEST_F(Streams, AnUnreadEventFifoOverflowsThenHalts)
{
    UseBench(R"({ "cards": [ { "model": "displayport", "serial": "D001F0201",
                  "inputs": { "dp": { "events": [ { "code": 70, "at": 1, "every": 10, "data": [1] } ] } } } ] })");
    OpenCards();
    HWIO_EventLog& log = hw(0)->eventLog;
    EXPECT_EQ(log.Clear(), 0);
    // Two-word records arrive every 10 ms from 1 ms on, about 200 of them, which is far more than
    // the FIFO holds.
    advanceMs(2000);  // 200 two-word records: far more than 128 words
    uint32_t dst[16];
    bool overflow = false;
    int records = 0, n;
    bool sawOverflow = false;
    while ((n = log.ReadRecord(overflow, 16, dst)) > 0) {
        // The overflow flag comes with each record read, so it is collected over the whole drain.
        sawOverflow |= overflow;
        ++records;
    }
    EXPECT_TRUE(sawOverflow);
    // Once drained, the overflowed log reports ERR_CAPTURE_HALTED instead of the 0 an empty log
    // gives.
    EXPECT_EQ(n, ERR_CAPTURE_HALTED);
    EXPECT_GE(records, 60);  // 128 words of two-word records and rollovers
    EXPECT_LE(records, 65);
    // It stays halted until Clear is called.
    EXPECT_EQ(log.ReadRecord(overflow, 16, dst), ERR_CAPTURE_HALTED);
    EXPECT_EQ(log.Clear(), 0);
    advanceMs(15);
    // After Clear, a new event is due within 10 ms, so 15 ms later a record is there and it
    // carries no overflow.
    EXPECT_GT(log.ReadRecord(overflow, 16, dst), 0);
    EXPECT_FALSE(overflow);
}

TEST_F(Streams, ScriptedFaultsShowInTheCardsRegisters)
{
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "1280x720p60",
                  "faults": [ { "kind": "noSignal", "at": 1000, "for": 500 },
                              { "kind": "sizeChange", "at": 3000, "for": 1000, "mode": "640x480p60" },
                              { "kind": "storeFull", "at": 5000, "for": 1000 },
                              { "kind": "overClock", "at": 7000, "pixelClock": 340000000 } ] } } } ] })");
    OpenCards();
    Hardware_TRV* h = hw(0);
    VideoTiming t;
    // Before any fault, the source has its configured 1280-pixel width.
    ASSERT_EQ(h->GetTiming(&t), 0);
    EXPECT_EQ(t.hActive, 1280);

    // From 1000 ms to 1500 ms the noSignal fault takes the clock away, so both timing and capture
    // setup fail.
    advanceToMs(1000);
    EXPECT_EQ(h->GetTiming(&t), ERR_NO_VIDEO_CLOCK);
    EXPECT_FALSE(h->imf.IsLocked());
    CaptureRequest r;
    EXPECT_EQ(h->SetupCapture(r, false), ERR_NO_VIDEO_CLOCK);
    advanceMs(500);
    ASSERT_EQ(h->GetTiming(&t), 0);

    // A size change while the store runs: the store reports it and sends nothing.
    std::vector<uint8_t> block(StartCapture(0, 1));
    // Stopping at 2990 ms leaves the store running just before the size change at 3000 ms.
    advanceToMs(2990);
    h->arb.Latch();
    EXPECT_EQ(ReadVideo(0, block), 0);
    EXPECT_EQ(h->ReadCaptureStatus(), 0);
    advanceMs(20);
    // The size change during capture sets only the size-changed bit, and no frame becomes ready.
    EXPECT_EQ(h->ReadCaptureStatus(), kSizeChanged);
    h->arb.Latch();
    EXPECT_FALSE(h->smux.IsReady());
    ASSERT_EQ(h->GetTiming(&t), 0);
    EXPECT_EQ(t.hActive, 640);
    h->StopCapture();
    // StopCapture clears the latched status.
    EXPECT_EQ(h->ReadCaptureStatus(), 0);

    advanceToMs(5000);
    StartCapture(0, 1);
    advanceMs(40);
    // The storeFull fault from 5000 ms halts a newly started store within 40 ms.
    EXPECT_EQ(h->ReadCaptureStatus(), kHaltedFull);
    h->arb.Latch();
    EXPECT_FALSE(h->smux.IsReady());
    h->StopCapture();

    advanceToMs(7000);
    // A 2 kHz tolerance allows for the clock measurement of the 340 MHz overClock value.
    EXPECT_NEAR(double(h->imf.GetPixelClock()), 340e6, 2000.0);
}

TEST_F(Streams, ASignalLostWhileTheStoreRunsShowsAsASizeChange)
{
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "640x480p60",
                  "faults": [ { "kind": "noSignal", "at": 1000, "for": 500 } ] } } } ] })");
    OpenCards();
    Hardware_TRV* h = hw(0);
    std::vector<uint8_t> block(StartCapture(0, 1));
    advanceToMs(990);
    EXPECT_EQ(h->ReadCaptureStatus(), 0);
    advanceMs(20);
    // Losing the signal under a running store is reported as a size change, not as a clock error.
    EXPECT_EQ(h->ReadCaptureStatus(), kSizeChanged);
    h->arb.Latch();
    EXPECT_FALSE(h->smux.IsReady());
    h->StopCapture();
}

// A hot-plug pulse of 100 ms or more is a sink that went away for the
// source: its link drops 100 ms into the pulse and comes back 200 ms after
// it, with cable and sync events at both edges and the video status the card
// reports 32 frames late; it sends nothing of its own list meanwhile. A
// shorter pulse leaves no trace.
TEST_F(Streams, AHotPlugPulseTakesTheSourcesLinkDownForItsLength)
{
    // Holds the three fields of one event record header together with its data bytes.
    struct Record {
        uint8_t code;
        uint32_t tick;
        std::vector<uint8_t> data;
    };
    const struct {
        int pulseMs;
        bool drops;
    } pulses[] = {{99, false}, {150, true}, {3000, true}};
    for (const auto& p : pulses) {
        SCOPED_TRACE(p.pulseMs);
        // Each pulse gets a fresh fixture, because advanceToMs(1000) and the expected ticks assume
        // a clock that starts from zero.
        TearDown();
        SetUp();
        UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": {
                      "mode": "640x480p60", "events": [ { "code": 131, "at": 0, "every": 50, "data": [7] } ] } } } ] })");
        OpenCards();
        Hardware_TRV* h = hw(0);
        auto& vidIn = static_cast<Hardware_TRV04_KSTO*>(h)->vidIn;
        HWIO_EventLog& log = h->eventLog;
        advanceToMs(1000);
        EXPECT_EQ(log.Clear(), 0);
        vidIn.SetHdmiHotPlug(true);  // the line goes low
        const int64_t low = nowNs();
        advanceMs(99);
        EXPECT_TRUE(h->imf.IsLocked()) << "a short pulse is not an unplug";
        // The whole pulse lasts p.pulseMs, so for the 99 ms case this advances by zero.
        advanceMs(p.pulseMs - 99);
        EXPECT_EQ(h->imf.IsLocked(), !p.drops);
        vidIn.SetHdmiHotPlug(false);
        const int64_t high = nowNs();
        // A dropped link is still down 199 ms after the rising edge and is back at 200 ms.
        advanceMs(199);
        EXPECT_EQ(h->imf.IsLocked(), !p.drops) << "the source reads the EDID and brings its link up";
        advanceMs(1);
        EXPECT_TRUE(h->imf.IsLocked());
        // 32 frames of 640x480p60 take about 534 ms, so 600 ms covers the late video status.
        advanceMs(600);  // beyond the late video status

        std::vector<Record> got;
        uint32_t dst[32];
        bool overflow = false;
        for (int n; (n = log.ReadRecord(overflow, 32, dst)) > 0;) {
            // The length includes the 4-byte header, so data holds length − 4 bytes.
            const auto length = (dst[0] >> 18) & 0x3F;
            std::vector<uint8_t> data(length - 4);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>(dst[1 + i / 4] >> (8 * (i % 4)));
            got.push_back({static_cast<uint8_t>(dst[0] >> 24), dst[0] & 0x3FFFF, data});
        }
        EXPECT_FALSE(overflow);
        // At 256 µs per tick, the 18-bit counter wraps only after about 67 s, and this test ends
        // before 5 s.
        const int64_t tickNs = 256000;
        const auto tick = [&](int64_t ns) { return static_cast<uint32_t>(ns / tickNs) & 0x3FFFF; };
        // For the 150 ms pulse, the line goes low at 1000 ms, the link drops at 1100 ms, the line
        // goes high at 1150 ms and the link is back at 1350 ms.
        const int64_t down = low + 100'000'000, up = high + 200'000'000;
        const int64_t late = 32 * sim::VideoSource::framePeriodNs(*sim::FindVideoMode("640x480p60"));
        std::vector<Record> link;
        int listed = 0;
        for (const Record& r : got) {
            if (r.code != 131) {
                link.push_back(r);
                continue;
            }
            ++listed;
            const int64_t atNs = int64_t(r.tick) * tickNs;  // the model's time is below the first wrap
            EXPECT_FALSE(p.drops && atNs >= down && atNs < up) << "a listed event at " << atNs;
        }
        // A short pulse must leave no cable, sync or status record at all.
        if (!p.drops) {
            EXPECT_TRUE(link.empty());
            continue;
        }
        // Valid 640 x 480 at 59.9 Hz, 25.175 MHz, RGB 8 bits, HDMI mode, no 3D.
        const std::vector<uint8_t> valid = {0x03, 0x44, 0x57, 0x02, 0x57, 0x62, 0, 0, 0x80, 0x02, 0xE0, 0x01, 15};
        const std::vector<uint8_t> invalid = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::vector<Record> expected = {{71, tick(down), {0}},
                                        {70, tick(down), {0}},
                                        {71, tick(up), {1}},
                                        {70, tick(up), {1}},
                                        {67, tick(down + late), invalid},
                                        {67, tick(up + late), valid}};
        // A stable sort by tick keeps 71 ahead of 70 when both are at the same edge, and it orders
        // the late status records relative to the edges for any pulse length.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Record& a, const Record& b) { return a.tick < b.tick; });
        ASSERT_EQ(link.size(), expected.size());
        for (size_t i = 0; i < link.size(); ++i) {
            EXPECT_EQ(link[i].code, expected[i].code) << i;
            EXPECT_EQ(link[i].tick, expected[i].tick) << i;
            EXPECT_EQ(link[i].data, expected[i].data) << i;
        }
        // Code 131 repeats every 50 ms, so over a second and more outside the outage at least 10
        // of them appear.
        EXPECT_GE(listed, 10) << "the list goes on outside the outage";
    }
}

// An unstable source changes its height every frame: every capture restarted
// on it reports a size change and never has a frame to send, until the fault
// ends.
TEST_F(Streams, AnUnstableSourceNeverSettlesOnASize)
{
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": { "hdmi": { "mode": "640x480p60",
                  "faults": [ { "kind": "unstable", "at": 1000, "for": 4000 } ] } } } ] })");
    OpenCards();
    Hardware_TRV* h = hw(0);
    advanceToMs(1000);
    VideoTiming t;
    // The unstable fault changes the height but keeps the clock, so timing reads still succeed.
    ASSERT_EQ(h->GetTiming(&t), 0) << "the signal stays";
    int lastHeight = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_EQ(h->GetTiming(&t), 0);
        EXPECT_NE(int(t.vActive), lastHeight);
        EXPECT_LT(t.vActive, 480);
        lastHeight = t.vActive;
        StartCapture(0, 1);
        // About 16.7 ms per frame means that 34 ms would complete one frame on a stable source.
        advanceMs(34);  // two frames: one would be complete on a stable source
        EXPECT_EQ(h->ReadCaptureStatus(), kSizeChanged);
        h->arb.Latch();
        EXPECT_FALSE(h->smux.IsReady());
        h->StopCapture();
    }
    advanceToMs(5000);
    ASSERT_EQ(h->GetTiming(&t), 0);
    // At 5000 ms the fault has ended and the full 480 lines are back.
    EXPECT_EQ(t.vActive, 480);
    std::vector<uint8_t> block(StartCapture(0, 1));
    advanceMs(34);
    EXPECT_EQ(h->ReadCaptureStatus(), 0);
    h->arb.Latch();
    EXPECT_TRUE(h->smux.IsReady());
    EXPECT_EQ(ReadVideo(0, block), 0);
}

}  // namespace

namespace {

// The card processor's link status and the input's link flags follow the
// selected source through its script.
TEST_F(Streams, TheInputStatusFollowsTheSelectedSource)
{
    // The HDMI input has link flags 2, while the DVI input sets none.
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", "inputs": {
                  "hdmi": { "mode": "1920x1080p60", "linkFlags": 2,
                            "faults": [ { "kind": "noSignal", "at": 5000, "for": 1000 },
                                        { "kind": "sizeChange", "at": 7000, "mode": "1280x720p60" } ] },
                  "dvi": { "mode": "1280x1024p60" } } } ] })");
    OpenCards();
    HWIO_NiosCMD& nios = *hw(0)->nios;
    HWIO_VidIn_KSTO& vidIn = static_cast<Hardware_TRV04_KSTO*>(hw(0))->vidIn;
    LinkStatus link{};
    ASSERT_EQ(nios.ReadLinkStatus(&link), 0);
    EXPECT_EQ(link.linkVideoValid, 1);
    EXPECT_EQ(vidIn.GetLinkFlags(), 2);

    // WriteControl(1) selects the DVI input, whose flags are 0, and WriteControl(0) goes back to
    // HDMI.
    ASSERT_EQ(nios.WriteControl(1), 0);  // DVI
    EXPECT_EQ(vidIn.GetLinkFlags(), 0);
    ASSERT_EQ(nios.WriteControl(0), 0);
    EXPECT_EQ(vidIn.GetLinkFlags(), 2);

    // During the noSignal fault (5000 to 6000 ms), the flags read 0 and the link video is invalid.
    advanceToMs(5000);
    EXPECT_EQ(vidIn.GetLinkFlags(), 0);
    ASSERT_EQ(nios.ReadLinkStatus(&link), 0);
    EXPECT_EQ(link.linkVideoValid, 0);
    advanceToMs(6000);
    EXPECT_EQ(vidIn.GetLinkFlags(), 2);
    ASSERT_EQ(nios.ReadLinkStatus(&link), 0);
    EXPECT_EQ(link.linkVideoValid, 1);
    EXPECT_EQ(link.linkWidth, 1920);
    // The size change at 7000 ms moves the link status to 1280x720 while the flags stay 2.
    advanceToMs(7000);
    EXPECT_EQ(vidIn.GetLinkFlags(), 2);
    ASSERT_EQ(nios.ReadLinkStatus(&link), 0);
    EXPECT_EQ(link.linkWidth, 1280);
    EXPECT_EQ(link.linkHeight, 720);
}

}  // namespace
