// Recording through the engine against the card model: the grab worker
// captures in record mode, the save worker writes prefix + frame number +
// suffix in the chosen format, and the files hold the model's picture. A
// write that fails ends the recording with its reason and leaves no file.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/compare/CompareThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/records/RecordFormat.h"
#include "engine/save/SaverThread.h"
#include "engine/trvcore/TRVCore.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/SourceConfig.h"
#include "tests/engine/imaging/ImagingTestSupport.h"
#include "tests/engine/support/EngineBench.h"
#include "tests/engine/support/TemporaryNames.h"
#include "trvapi32_props.h"

namespace {

using trv::TRVCore;

class RecordThroughEngine : public enginetest::EngineBench {
protected:
    void TearDown() override
    {
        if (core)
            core->Grab()->RemoveStateListener(&RecordThroughEngine::OnGrabState, this);
        core.reset();
        EngineBench::TearDown();
    }

    // Boots the engine on one HDMI card (with the card fields given) whose
    // source is described, and waits for live frames.
    void Boot(const std::string& source, const std::string& card = "")
    {
        const std::string json = R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101", )" + card +
                                 R"( "inputs": { "hdmi": )" + source + " } } ] }";
        UseBench(json);
        video =
            sim::ParseSourceSettings(nlohmann::json::parse(source), "hdmi", sim::CardModel::HdmiDvi, "hdmi", "").video;
        core = std::make_unique<TRVCore>();
        bool ended = false;
        core->StartInit([&] { ended = true; });
        ASSERT_TRUE(ServeUntil([&] { return ended && core->InitFinished(); }));
        ASSERT_TRUE(core->EngineReady());
        ASSERT_EQ(core->GetDeviceCount(), 1);
        int hdmi = -1;
        for (int i = 0; i < core->GetDevice(0)->InputCount(); ++i)
            if (core->GetDevice(0)->inputs[static_cast<std::size_t>(i)].inputType == INPUT_TYPE_HDMI)
                hdmi = i;
        ASSERT_EQ(core->SelectInput(0, hdmi), 0);
        StartWorkersWithoutWindow(*core);
        // The console's listeners: capture once the source is open, and end a
        // recording when the grab worker leaves record capture.
        core->Grab()->AddStateListener(&RecordThroughEngine::OnGrabState, this,
                                       trv::GRAB_STATE_SOURCE_OPEN | trv::GRAB_STATE_RECORDING);
        ASSERT_TRUE(ServeUntil([&] { return core->Grab()->FramesCaptured() > 0; }));
    }

    static void OnGrabState(void* data, const std::string&, uint64_t changed, uint64_t state)
    {
        auto* self = static_cast<RecordThroughEngine*>(data);
        if ((changed & trv::GRAB_STATE_SOURCE_OPEN) && (state & trv::GRAB_STATE_SOURCE_OPEN))
            self->core->Grab()->EnableCapture();
        if ((changed & trv::GRAB_STATE_RECORDING) && !(state & trv::GRAB_STATE_RECORDING) &&
            self->core->VideoRecording())
            self->core->StopRecording();
    }

    // Records up to limit frames (-1: until the grab worker ends it) and
    // returns the grab worker's stop reason.
    std::string Record(int32_t code, int32_t limit, const std::string& prefix, const std::string& suffix)
    {
        core->StartRecording(true, code, 0, limit, prefix, suffix, false, "");
        EXPECT_TRUE(core->VideoRecording());
        EXPECT_TRUE(ServeUntil([&] { return !core->VideoRecording(); }));
        return core->Grab()->StopReason();
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<TRVCore> core;
    sim::VideoSettings video;
    imgtest::ScratchDir dir;
};

struct SourceCase {
    const char* source;
    int pixelFormat;
    std::vector<int32_t> codes;
};

class RecordFormats : public RecordThroughEngine, public ::testing::WithParamInterface<SourceCase> {};

// 8-bit codes from an RGB 8-bit source, 16-bit codes from a 12-bit one, the
// YCbCr codes from YCbCr 4:4:4.
TEST_P(RecordFormats, TenFramesPerCodeWithTheModelsPicture)
{
    const SourceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Boot(c.source));
    core->Saver()->SetPngLevelCallback([] { return 1; });
    const std::vector<uint8_t> picture = sim::ExpectedPicture(video, c.pixelFormat, 0);
    const bool deep = c.pixelFormat == PIXEL_FORMAT_RGB48;
    trv::KV_ImgSource& img = core->Saver()->Imaging();

    for (int32_t code : c.codes) {
        SCOPED_TRACE("code " + std::to_string(code));
        const std::string prefix = "c" + std::to_string(code) + "_";
        EXPECT_EQ(Record(code, 10, dir.File(prefix), "_f"), "Record frame limit reached");
        const std::string extension(trv::FindRecordFormat(code)->extension);
        const std::string first = dir.File(prefix + "1_f" + extension);
        const std::vector<uint8_t> bytes = imgtest::ReadBytes(first);
        for (int n = 1; n <= 10; ++n) {
            const std::string name = dir.File(prefix + std::to_string(n) + "_f" + extension);
            ASSERT_TRUE(imgtest::FileExists(name)) << name;
            EXPECT_EQ(imgtest::ReadBytes(name), bytes) << "a still picture gives the same file " << name;
        }
        EXPECT_FALSE(imgtest::FileExists(dir.File(prefix + "11_f" + extension)));
        EXPECT_EQ(core->Saver()->GetStatusText(), "Recording (Frame 10), '" + prefix + "10_f'");

        // The first file against the model's picture.
        auto read = [&](auto fn, int32_t bits) {
            std::unique_ptr<trv::ImgSrc> src = img.OpenFileSource(first);
            int32_t w = 0, h = 0;
            auto pixels = (img.*fn)(src.get(), w, h, bits);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
            return pixels.value_or(std::vector<uint8_t>{});
        };
        const int bits = deep ? 48 : 24;
        switch (code) {
            case trv::RECORD_FORMAT_JPG24: {
                const double psnr = imgtest::Psnr(imgtest::Samples(read(&trv::KV_ImgSource::ReadJPG, 24), false),
                                                  imgtest::Samples(picture, false));
                EXPECT_GE(psnr, 28.0);  // hard-edged bars
            } break;
            case trv::RECORD_FORMAT_PPM24:
            case trv::RECORD_FORMAT_PPM48:
                EXPECT_EQ(read(&trv::KV_ImgSource::ReadPNM, bits), picture);
                break;
            case trv::RECORD_FORMAT_PNG24:
            case trv::RECORD_FORMAT_PNG48:
                EXPECT_EQ(read(&trv::KV_ImgSource::ReadPNG, bits), picture);
                break;
            case trv::RECORD_FORMAT_BMP24:
                EXPECT_EQ(read(&trv::KV_ImgSource::ReadBMP, 24), picture);
                break;
            case trv::RECORD_FORMAT_RAW24:
            case trv::RECORD_FORMAT_RAW48:
                ASSERT_EQ(bytes.size(), 12 + picture.size());
                EXPECT_EQ(bytes[0], deep ? 16 : 8);
                EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()), picture);
                break;
            case trv::RECORD_FORMAT_ASC24:
            case trv::RECORD_FORMAT_ASC48:
                EXPECT_EQ(std::string(bytes.begin(), bytes.end()), imgtest::AscDump("RGB", picture, 640, 480, deep));
                break;
            case trv::RECORD_FORMAT_JPG_YCBCR: {
                // Stored as (Y, Cb, Cr); the decoder's JFIF conversion gives RGB.
                std::vector<uint16_t> rgb;
                for (std::size_t i = 0; i < picture.size(); i += 3) {
                    const double cr = picture[i] - 128.0, y = picture[i + 1], cb = picture[i + 2] - 128.0;
                    for (double v : {y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb})
                        rgb.push_back(static_cast<uint16_t>(std::clamp(v + 0.5, 0.0, 255.0)));
                }
                const double psnr = imgtest::Psnr(imgtest::Samples(read(&trv::KV_ImgSource::ReadJPG, 24), false), rgb);
                EXPECT_GE(psnr, 28.0);  // hard-edged bars with chroma at half resolution
                break;
            }
            case trv::RECORD_FORMAT_YUV: {
                std::vector<uint8_t> uyvy;
                for (std::size_t i = 0; i < picture.size(); i += 6)
                    uyvy.insert(uyvy.end(), {picture[i + 2], picture[i + 1], picture[i], picture[i + 4]});
                EXPECT_EQ(bytes, uyvy);
                break;
            }
            case trv::RECORD_FORMAT_IYU: {
                std::vector<uint8_t> iyu2;
                for (std::size_t i = 0; i < picture.size(); i += 3)
                    iyu2.insert(iyu2.end(), {picture[i + 2], picture[i + 1], picture[i]});
                EXPECT_EQ(bytes, iyu2);
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RecordFormats,
    ::testing::Values(
        SourceCase{R"({ "mode": "640x480p60", "depth": 8, "motion": 0 })", PIXEL_FORMAT_RGB24, {0, 1, 3, 5, 6, 8}},
        SourceCase{R"({ "mode": "640x480p60", "depth": 12, "motion": 0 })", PIXEL_FORMAT_RGB48, {2, 4, 7, 9}},
        SourceCase{R"({ "mode": "640x480p60", "color": "ycbcr444", "motion": 0 })", PIXEL_FORMAT_RGB24, {10, 11, 12}}));

TEST_F(RecordThroughEngine, AWriteThatFailsEndsTheRecordingWithItsReasonAndLeavesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(Boot(R"({ "mode": "640x480p60", "motion": 0 })"));

    // The record folder is gone.
    EXPECT_EQ(enginetest::CountMasked(Record(trv::RECORD_FORMAT_PNG24, -1, dir.File("removed/") + "f", "")),
              "Record stopped because frame 1 could not be written to '" + dir.File("removed/") +
                  "f1.PNG' (the temporary file '" + dir.File("removed/") + ".f1.PNG." + std::to_string(getpid()) +
                  "-N.part' could not be created: No such file or directory)");
    EXPECT_TRUE(Files().empty());

    // A file-size limit cuts the first frame short (SIGXFSZ ignored, so the
    // write fails with EFBIG instead of ending the process).
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string reason = Record(trv::RECORD_FORMAT_RAW24, -1, dir.File("f"), "");
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(reason, "Record stopped because frame 1 could not be written to '" + dir.File("f1.RAW") +
                          "' (error on file write: File too large)");
    EXPECT_TRUE(Files().empty());

    // The next recording writes as usual.
    EXPECT_EQ(Record(trv::RECORD_FORMAT_BMP24, 2, dir.File("ok"), ""), "Record frame limit reached");
    EXPECT_EQ(Files(), (std::vector<std::string>{"ok1.BMP", "ok2.BMP"}));
}

TEST_F(RecordThroughEngine, SnapshotsOfLiveFramesFillTheEngineListUpToItsLimit)
{
    ASSERT_NO_FATAL_FAILURE(Boot(R"({ "mode": "640x480p60", "depth": 12, "motion": 0 })"));
    trv::SaverThread& saver = *core->Saver();
    int added = 0;
    saver.SetSnapshotAddedCallback([&] { ++added; });
    saver.RequestSnapshot();
    ASSERT_TRUE(ServeUntil([&] { return added == 1; }));
    const trv::SnapshotDescriptor* first = core->GetSnapshot(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name.rfind("Snap_", 0), 0u);
    EXPECT_EQ(first->deep, 1);
    EXPECT_EQ(first->bitsPerPixel, 36);
    EXPECT_EQ(first->pixels, sim::ExpectedPicture(video, PIXEL_FORMAT_RGB48, 0));

    // Depth rules of a snapshot save.
    EXPECT_FALSE(saver.SaveSnapshot(*first, trv::RECORD_FORMAT_PNG24, dir.File("flat")));
    EXPECT_TRUE(saver.SaveSnapshot(*first, 13, dir.File("none")));
    EXPECT_TRUE(saver.SaveSnapshot(*first, trv::RECORD_FORMAT_PNG48, dir.File("deep")));
    EXPECT_EQ(Files(), std::vector<std::string>{"deep.PNG"});

    // Up to 51; a further request is dropped and frames keep coming round.
    while (core->GetSnapshotCount() < trv::SnapshotStore::kMaxSnapshots) {
        const int before = added;
        saver.RequestSnapshot();
        ASSERT_TRUE(ServeUntil([&] { return added == before + 1; }));
    }
    const int captured = core->Grab()->FramesCaptured();
    saver.RequestSnapshot();
    ASSERT_TRUE(ServeUntil([&] { return core->Grab()->FramesCaptured() > captured + 3; }));
    EXPECT_EQ(core->GetSnapshotCount(), trv::SnapshotStore::kMaxSnapshots);
    EXPECT_EQ(added, trv::SnapshotStore::kMaxSnapshots);

    // Export gathering takes model frames until the callback declines; the
    // end runs once in the GUI thread.
    int gathered = 0;
    int ends = 0;
    saver.SetGatherCallback([&](trv::FrameDescriptor& f) {
        // The display worker ahead in the ring has cleared the kind bits.
        EXPECT_EQ(f.width, static_cast<int32_t>(video.mode.hActive));
        return ++gathered < 3;
    });
    saver.SetGatherEndCallback([&] { ++ends; });
    saver.StartExportGather();
    ASSERT_TRUE(ServeUntil([&] { return ends == 1; }));
    EXPECT_EQ(gathered, 3);
    saver.Flush();
}

// Holds the compare worker between two steps from a thread of its own, so
// the frames of a recording pile up in its queue. Once the engine has been
// stopping the recording for a while (longer than a stop that does not wait
// for the worker takes), or when the test releases it, it lets go.
class CompareHold {
public:
    CompareHold(trv::GenericThread& compare, const TRVCore& core)
        : holder_([this, &compare, &core] {
              compare.Pause();
              held_ = true;
              using Clock = std::chrono::steady_clock;
              std::optional<Clock::time_point> since;
              while (!released_) {
                  if (!since && core.Stopping())
                      since = Clock::now();
                  if (since && Clock::now() - *since > std::chrono::milliseconds(300))
                      break;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              compare.Resume();
          })
    {
        while (!held_)
            std::this_thread::yield();
    }
    ~CompareHold() { Release(); }
    void Release()
    {
        released_ = true;
        if (holder_.joinable())
            holder_.join();
    }

private:
    std::atomic<bool> held_{false}, released_{false};
    std::thread holder_;
};

// The recording's end (its frame limit, or a stop by the user) returns only
// once every frame the grab worker delivered for it is on disk, complete;
// nothing of it arrives later. The compare worker is held while the end
// comes, so frames are still on their way through the ring.
TEST_F(RecordThroughEngine, EveryRecordedFrameIsOnDiskWhenTheRecordingEnds)
{
    ASSERT_NO_FATAL_FAILURE(Boot(R"({ "mode": "640x480p60", "motion": 0 })"));
    trv::GrabThread& grab = *core->Grab();
    const std::size_t fileSize = 12 + 640 * 480 * 3;
    for (const int32_t limit : {4, -1}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", round " + std::to_string(round));
            for (const std::string& name : Files())
                std::filesystem::remove(dir.File(name));
            const uint64_t before = grab.RecordFramesDelivered();
            CompareHold hold(*core->Compare()->Thread(), *core);
            core->StartRecording(true, trv::RECORD_FORMAT_RAW24, 0, limit, dir.File("r"), "", false, "");
            if (limit == -1) {
                ASSERT_TRUE(ServeUntil([&] { return grab.RecordFramesDelivered() >= before + 3; }));
                core->StopRecording();
            }
            ASSERT_TRUE(ServeUntil([&] { return !core->VideoRecording(); }));
            const std::vector<std::string> atEnd = Files();
            hold.Release();
            const uint64_t delivered = grab.RecordFramesDelivered() - before;
            if (limit != -1) {
                EXPECT_EQ(delivered, static_cast<uint64_t>(limit));
            }
            std::vector<std::string> expected;
            for (uint64_t n = 1; n <= delivered; ++n)
                expected.push_back("r" + std::to_string(n) + ".RAW");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(atEnd, expected);
            for (const std::string& name : atEnd)
                EXPECT_EQ(std::filesystem::file_size(dir.File(name)), fileSize) << name;
            // Nothing of the recording is written later.
            ASSERT_TRUE(ServeUntil([&] { return core->Saver()->RecordFramesDone() >= grab.RecordFramesDelivered(); }));
            EXPECT_EQ(Files(), atEnd);
        }
    }
}

// A recording of the moving bars at the full rate while the save worker is
// held (paused for a stretch of the source's time; with a small frame budget
// the grab worker then waits for frames too): the card's frame store keeps
// the source's frames in order meanwhile. Each file is the source frame after
// the one before; the recording ends at its frame limit, or, when the store
// filled up, after the frames it held with the store-full reason. (The
// engine's paced time runs ahead of the ring, so a store with room for the
// stretch may still fill later.)
struct HeldSaverCase {
    const char* name;
    const char* card;
    int32_t limit;
    int64_t budget;  // bytes; 0 for the default
    int heldMs;
    bool mustFill;
};

void PrintTo(const HeldSaverCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldSaver : public RecordThroughEngine, public ::testing::WithParamInterface<HeldSaverCase> {
protected:
    // The source frame a picture shows, modulo the frames the bars take to
    // come round; -1 when it is none of them.
    int FrameShown(const std::vector<uint8_t>& pixels)
    {
        const std::size_t period = static_cast<std::size_t>(video.mode.hActive / video.motion);
        pictures_.resize(period);
        for (std::size_t f = 0; f < period; ++f) {
            if (pictures_[f].empty())
                pictures_[f] = sim::ExpectedPicture(video, PIXEL_FORMAT_RGB24, static_cast<uint32_t>(f));
            if (pictures_[f] == pixels)
                return static_cast<int>(f);
        }
        return -1;
    }

    std::vector<std::vector<uint8_t>> pictures_;
};

TEST_P(HeldSaver, EveryRecordedFrameFollowsTheOneBefore)
{
    const HeldSaverCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Boot(R"({ "mode": "640x480p60" })", c.card));
    trv::GrabThread& grab = *core->Grab();
    trv::SaverThread& saver = *core->Saver();
    saver.SetPngLevelCallback([] { return 1; });
    if (c.budget)
        grab.SetBudgetCallback([&c] { return c.budget; });
    std::atomic<bool> drained{false};
    const auto onState = [](void* data, const std::string&, uint64_t, uint64_t state) {
        if (state & trv::GRAB_STATE_DRAINING)
            static_cast<std::atomic<bool>*>(data)->store(true);
    };
    grab.AddStateListener(onState, &drained, trv::GRAB_STATE_DRAINING);

    const uint64_t before = grab.RecordFramesDelivered();
    core->StartRecording(true, trv::RECORD_FORMAT_PNG24, 0, c.limit, dir.File("f"), "", false, "");
    ASSERT_TRUE(ServeUntil([&] { return grab.RecordFramesDelivered() >= before + 2; }));
    saver.Thread()->Pause();
    time_.advance(std::chrono::milliseconds(c.heldMs));
    saver.Thread()->Resume();
    ASSERT_TRUE(ServeUntil([&] { return !core->VideoRecording(); }, std::chrono::seconds(300)));
    grab.RemoveStateListener(onState, &drained);

    const std::string full = "Capture stopped because grabber frame buffer was full";
    const std::string reason = grab.StopReason();
    const uint64_t delivered = grab.RecordFramesDelivered() - before;
    if (c.mustFill || reason != "Record frame limit reached") {
        EXPECT_EQ(reason, full);
        EXPECT_TRUE(drained.load()) << "a halted store reports that its frames are being read out";
    } else {
        EXPECT_EQ(delivered, static_cast<uint64_t>(c.limit));
    }
    trv::KV_ImgSource& img = saver.Imaging();
    const int period = video.mode.hActive / video.motion;
    const std::string extension(trv::FindRecordFormat(trv::RECORD_FORMAT_PNG24)->extension);
    int previous = -1;
    for (uint64_t n = 1; n <= delivered; ++n) {
        const std::string name = dir.File("f" + std::to_string(n) + extension);
        std::unique_ptr<trv::ImgSrc> src = img.OpenFileSource(name);
        ASSERT_TRUE(src) << name;
        int32_t w = 0, h = 0;
        const int shown = FrameShown(img.ReadPNG(src.get(), w, h, 24).value_or(std::vector<uint8_t>{}));
        ASSERT_GE(shown, 0) << name << " is no frame of the source";
        if (previous >= 0) {
            ASSERT_EQ(shown, (previous + 1) % period) << name;
        }
        previous = shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, HeldSaver,
                         ::testing::Values(
                             // Three seconds of frames; the store's 1023 slots hold the two
                             // seconds the save worker is held.
                             HeldSaverCase{"RoomForTheWait", R"("memory": 4096,)", 180, 0, 2000, false},
                             // 198 slots, held for four seconds with the grab worker waiting too:
                             // the store fills and halts.
                             HeldSaverCase{"StoreFills", R"("memory": 256,)", -1, int64_t(16) << 20, 4000, true}),
                         [](const ::testing::TestParamInfo<HeldSaverCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
