// Stopping a recording whose save worker is slower than the source: the
// frames the card's store holds at the stop are read out and saved before
// the recording ends, each the source frame after the one before.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/grab/GrabThread.h"
#include "engine/records/RecordFormat.h"
#include "engine/save/SaverThread.h"
#include "engine/trvcore/TRVCore.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/SourceConfig.h"
#include "sim/source/VideoSource.h"
#include "tests/engine/imaging/ImagingTestSupport.h"
#include "tests/engine/support/EngineBench.h"
#include "trvapi32_props.h"

namespace {

using trv::TRVCore;

constexpr const char* kFull = "Capture stopped because grabber frame buffer was full";

// 1080p60 bars that move one pixel a frame: every frame of a recording is a
// different picture.
constexpr const char* kSource = R"({ "mode": "1920x1080p60", "motion": 1 })";

// Paced time that the workers round the ring and the audio and event
// workers leave alone: their idle waits would move the source on by many
// frames while a 1080p picture is written, and the frame at the stop would
// be a matter of luck. The grab worker's polls and the test move it.
class GrabPacedTime final : public trv::Sleeper, public trv::Clock {
public:
    void sleepFor(std::chrono::milliseconds ms) override
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        static const std::set<std::string> kStill = {"Display",   "Saver",      "Compare",   "Conversion",
                                                     "AudioGrab", "AudioSaver", "Event Grab"};
        if (!kStill.count(name))
            time_.advance(ms.count() > 0 ? ms : std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::microseconds(ms.count() >= 10 ? 500 : 50));
    }
    std::chrono::steady_clock::time_point now() override { return time_.now(); }
    void advance(std::chrono::milliseconds ms) { time_.advance(ms); }

private:
    trv::ManualTime time_;
};

class StopRecording : public enginetest::EngineBench {
protected:
    void TearDown() override
    {
        if (core)
            core->Grab()->RemoveStateListener(&StopRecording::OnGrabState, this);
        core.reset();
        EngineBench::TearDown();
    }

    void Boot(const std::string& card)
    {
        UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", )" + card + R"( "inputs": { "hdmi": )" +
                 kSource + " } } ] }");
        video =
            sim::ParseSourceSettings(nlohmann::json::parse(kSource), "hdmi", sim::CardModel::HdmiDvi, "hdmi", "").video;
        core = std::make_unique<TRVCore>();
        ASSERT_NO_FATAL_FAILURE(InitEngine(*core));
        ASSERT_TRUE(core->EngineReady());
        ASSERT_NO_FATAL_FAILURE(SelectInputOfType(*core, INPUT_TYPE_HDMI));
        StartWorkersWithoutWindow(*core);
        // The console's listener: capture once the source is open, end the
        // recording when the record capture ends by itself, and note a
        // halted store.
        core->Grab()->AddStateListener(
            &StopRecording::OnGrabState, this,
            trv::GRAB_STATE_SOURCE_OPEN | trv::GRAB_STATE_RECORDING | trv::GRAB_STATE_DRAINING);
        ASSERT_TRUE(ServeUntil([&] { return core->Grab()->FramesCaptured() > 0; }));
        core->Saver()->SetPngLevelCallback([] { return 1; });
        // A ring of a few frames: the store keeps what the save worker has
        // not taken yet.
        core->Grab()->SetBudgetCallback([] { return int64_t(32) << 20; });
    }

    static void OnGrabState(void* data, const std::string&, uint64_t changed, uint64_t state)
    {
        auto* self = static_cast<StopRecording*>(data);
        if ((changed & trv::GRAB_STATE_SOURCE_OPEN) && (state & trv::GRAB_STATE_SOURCE_OPEN))
            self->core->Grab()->EnableCapture();
        if ((changed & trv::GRAB_STATE_DRAINING) && (state & trv::GRAB_STATE_DRAINING))
            self->halted = true;
        if ((changed & trv::GRAB_STATE_RECORDING) && !(state & trv::GRAB_STATE_RECORDING) &&
            self->core->VideoRecording())
            self->core->StopRecording();  // entered again inside the test's own stop
    }

    int64_t FramePeriod() const { return sim::VideoSource::framePeriodNs(video.mode); }
    // The last frame the source has sent completely.
    int64_t FrameNow() const { return bench_->clock().nowNs() / FramePeriod() - 1; }

    int32_t CardFill()
    {
        int32_t fill = -1;
        TRVAPI_Property_Get(core->Grab()->SourceHandle(), PROP_BUFFER_FILL, 4, &fill);
        return fill;
    }

    // Starts a PNG recording at the full rate and lets the source run for
    // heldMs while the save worker is held.
    void RecordWithSaverHeld(int heldMs)
    {
        startFrame = FrameNow();
        core->StartRecording(true, trv::RECORD_FORMAT_PNG24, 0, -1, dir.File("f"), "", false, "");
        ASSERT_TRUE(core->VideoRecording());
        trv::GrabThread& grab = *core->Grab();
        ASSERT_TRUE(ServeUntil([&] { return grab.RecordFramesDelivered() >= 2; }));
        core->Saver()->Thread()->Pause();
        grabTime_.advance(std::chrono::milliseconds(heldMs));
        core->Saver()->Thread()->Resume();
    }

    std::vector<uint8_t> Picture(uint64_t n)
    {
        trv::KV_ImgSource& img = core->Saver()->Imaging();
        const std::string name = dir.File("f" + std::to_string(n) + ".PNG");
        std::unique_ptr<trv::ImgSrc> src = img.OpenFileSource(name);
        if (!src)
            return {};
        int32_t w = 0, h = 0;
        return img.ReadPNG(src.get(), w, h, 24).value_or(std::vector<uint8_t>{});
    }

    // Checks that files 1 to count are source frames in order, one apart,
    // and returns the source frame of the last (-1 when they are not).
    int64_t LastFrameOfAnUnbrokenRun(uint64_t count)
    {
        EXPECT_GT(count, 0u);
        if (count == 0)
            return -1;
        // The record capture starts a few frames after the request.
        const std::vector<uint8_t> first = Picture(1);
        int64_t frame = -1;
        for (int64_t f = startFrame; f < startFrame + 60 && frame < 0; ++f)
            if (sim::ExpectedPicture(video, PIXEL_FORMAT_RGB24, static_cast<uint32_t>(f)) == first)
                frame = f;
        EXPECT_GE(frame, 0) << "the first file is no frame after the start";
        if (frame < 0)
            return -1;
        for (uint64_t n = 2; n <= count; ++n) {
            ++frame;
            if (Picture(n) != sim::ExpectedPicture(video, PIXEL_FORMAT_RGB24, static_cast<uint32_t>(frame))) {
                ADD_FAILURE() << "file " << n << " is not the source frame after file " << n - 1;
                return -1;
            }
        }
        EXPECT_FALSE(imgtest::FileExists(dir.File("f" + std::to_string(count + 1) + ".PNG")));
        return frame;
    }

    GrabPacedTime grabTime_;
    trv::ScopedTime scopedGrabTime_{&grabTime_, &grabTime_};
    std::unique_ptr<TRVCore> core;
    sim::VideoSettings video;
    imgtest::ScratchDir dir;
    int64_t startFrame = 0;
    std::atomic<bool> halted{false};
};

// Half a second of frames waits in the store (of some 650 slots) when Stop
// comes: all of them are saved, up to the frame the source sent last before
// the stop, and the recording ends without a reason of its own.
TEST_F(StopRecording, StopSavesEveryFrameTheStoreHolds)
{
    ASSERT_NO_FATAL_FAILURE(Boot(""));
    trv::GrabThread& grab = *core->Grab();
    ASSERT_NO_FATAL_FAILURE(RecordWithSaverHeld(500));
    const int32_t fill = CardFill();
    EXPECT_GT(fill, 10) << "the store holds frames at the stop";
    EXPECT_LT(fill, 600);
    const int64_t atStop = FrameNow();
    core->StopRecording();
    EXPECT_FALSE(core->IsRecording());
    EXPECT_FALSE(core->Stopping());
    EXPECT_FALSE(halted.load());
    EXPECT_EQ(grab.StopReason(), "");

    const uint64_t delivered = grab.RecordFramesDelivered();
    EXPECT_GE(delivered, static_cast<uint64_t>(fill));
    const int64_t last = LastFrameOfAnUnbrokenRun(delivered);
    EXPECT_NEAR(static_cast<double>(last), static_cast<double>(atStop), 2.0)
        << "the last frame saved against the frame the source sent at the stop";
    // Live capture goes on.
    EXPECT_TRUE(ServeUntil([&] { return grab.Capturing() && !grab.RecordMode(); }));
}

// A store (some 40 slots) that filled up and halted is being read out when
// Stop comes: the read-out goes on until the store is empty, and the
// recording ends with the store-full reason.
TEST_F(StopRecording, StopDuringTheReadOutOfAFullStoreFinishesIt)
{
    ASSERT_NO_FATAL_FAILURE(Boot(R"("memory": 256,)"));
    trv::GrabThread& grab = *core->Grab();
    ASSERT_NO_FATAL_FAILURE(RecordWithSaverHeld(3000));
    EXPECT_TRUE(core->VideoRecording());
    ASSERT_TRUE(ServeUntil([&] { return halted.load(); })) << "the store never halted";
    const int32_t left = CardFill();
    EXPECT_GT(left, 2) << "frames are left in the store at the stop";
    core->StopRecording();
    EXPECT_FALSE(core->IsRecording());
    EXPECT_EQ(grab.StopReason(), kFull);
    LastFrameOfAnUnbrokenRun(grab.RecordFramesDelivered());
}

}  // namespace
