// The save worker on its own thread: frames pushed into its queue by the test,
// the GUI thread played by the test through a manual dispatcher.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"
#include "tests/engine/support/ServeUntil.h"
#include "tests/engine/support/TemporaryNames.h"
#include "engine/records/RecordFormat.h"
#include "engine/save/SaverThread.h"
#include "platform/file/TemporaryFile.h"
#include "tests/engine/imaging/ImagingTestSupport.h"
#include "tests/engine/save/TestSnapshots.h"
#include "tests/support/ChildProcess.h"
#include "trvapi32_props.h"

namespace trv {
namespace {

using namespace std::chrono_literals;
using FrameQueue = ThreadResourceQueue<FrameDescriptor>;
using enginetest::CountMasked;

class SaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saver = std::make_unique<SaverThread>(&snapshots, &gui, &prompts);
        saver->SetOutputQueue(&output);
        saver->Start();
    }
    void TearDown() override
    {
        saver->StopThread();
        EXPECT_TRUE(prompts.Prompts().empty());
    }

    // An RGB24 frame (or RGB48 with deep) of w x h with known pixels.
    FrameDescriptor& Frame(uint32_t number, uint32_t flags, int w = 4, int h = 3, bool deep = false)
    {
        auto frame = std::make_unique<FrameDescriptor>();
        const int format = deep ? PIXEL_FORMAT_RGB48 : PIXEL_FORMAT_RGB24;
        frame->AllocateBuffers(w, h, w * h * (deep ? 6 : 3), format);
        const std::vector<uint8_t> px = imgtest::Busy(w, h, deep);
        std::memcpy(deep ? frame->pixels48 : frame->pixels24, px.data(), px.size());
        frame->frameNumber = number;
        frame->flags = flags | FRAME_KIND_VIDEO;
        frame->bitsPerPixel = deep ? 36 : 24;
        frames.push_back(std::move(frame));
        return *frames.back();
    }

    // Serves the worker's GUI calls until done() holds.
    void ServeUntil(const std::function<bool()>& done)
    {
        if (!enginetest::ServeUntil(gui, done))
            ADD_FAILURE() << "the worker did not get there";
    }

    // Pushes the frames and waits until all came out of the ring's end.
    std::vector<FrameDescriptor*> Pass(std::vector<FrameDescriptor*> in)
    {
        const int before = output.Count();
        for (FrameDescriptor* f : in)
            saver->InputQueue()->Push(f);
        ServeUntil([&] { return output.Count() == before + static_cast<int>(in.size()); });
        std::vector<FrameDescriptor*> out;
        while (FrameDescriptor* f = output.Pop(0))
            out.push_back(f);
        return out;
    }

    ManualGuiDispatcher gui;
    RecordingUiPrompts prompts;
    TestSnapshots snapshots;
    FrameQueue output;
    imgtest::ScratchDir dir;
    std::vector<std::unique_ptr<FrameDescriptor>> frames;
    std::unique_ptr<SaverThread> saver;
};

TEST_F(SaverTest, RecordedFramesGetPrefixNumberSuffixAndTheStatusText)
{
    EXPECT_EQ(saver->GetStatusText(), "");
    saver->SetFormat(RECORD_FORMAT_PNG24);
    saver->SetPrefix(dir.File("img_"));
    saver->SetSuffix(".png");
    FrameDescriptor& f17 = Frame(17, FRAME_RECORD);
    EXPECT_EQ(Pass({&f17}), std::vector<FrameDescriptor*>{&f17});
    EXPECT_TRUE(imgtest::FileExists(dir.File("img_17.png")));
    EXPECT_EQ(f17.flags & FRAME_RECORD, 0u);

    saver->SetSuffix("_x");
    f17.flags |= FRAME_RECORD;
    Pass({&f17});
    EXPECT_TRUE(imgtest::FileExists(dir.File("img_17_x.PNG")));
    EXPECT_EQ(saver->GetStatusText(), "Recording (Frame 17), 'img_17_x'");

    // A deep code on a frame without 16-bit pixels, and a code outside the
    // table, write nothing; the frames still come round.
    saver->SetFormat(RECORD_FORMAT_PPM48);
    FrameDescriptor& f18 = Frame(18, FRAME_RECORD);
    saver->SetFormat(RECORD_FORMAT_PPM48);
    EXPECT_EQ(Pass({&f18}).size(), 1u);
    saver->SetFormat(13);
    FrameDescriptor& f19 = Frame(19, FRAME_RECORD);
    EXPECT_EQ(Pass({&f19}).size(), 1u);
    EXPECT_FALSE(imgtest::FileExists(dir.File("img_18_x.PPM")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
    EXPECT_EQ(saver->GetStatusText(), "Recording (Frame 19), 'img_19_x'");
}

TEST_F(SaverTest, SnapshotsAreNumberedOnAndDroppedWhenTheListIsFull)
{
    int added = 0;
    saver->SetSnapshotAddedCallback([&] {
        EXPECT_TRUE(gui.isGuiThread());
        ++added;
    });
    saver->RequestSnapshot();
    FrameDescriptor& deep = Frame(1, 0, 5, 2, true);
    Pass({&deep});
    saver->RequestSnapshot();
    FrameDescriptor& flat = Frame(2, 0, 3, 2);
    Pass({&flat});
    ServeUntil([&] { return added == 2; });
    ASSERT_EQ(snapshots.Count(), 2u);
    const SnapshotDescriptor& a = *snapshots.list[0];
    const SnapshotDescriptor& b = *snapshots.list[1];
    EXPECT_EQ(std::stoi(b.name.substr(5)), std::stoi(a.name.substr(5)) + 1);
    EXPECT_EQ(a.name.substr(0, 5), "Snap_");
    EXPECT_EQ(a.deep, 1);
    EXPECT_EQ(a.bitsPerPixel, 36);
    EXPECT_EQ(a.pixels, imgtest::Busy(5, 2, true));
    EXPECT_EQ(b.deep, 0);
    EXPECT_EQ(b.pixels, imgtest::Busy(3, 2, false));
    EXPECT_EQ(b.width, 3);
    EXPECT_EQ(b.saved, 0);
    EXPECT_EQ(b.path, "");
    EXPECT_EQ(flat.flags & FRAME_SNAPSHOT, 0u);

    // A full list, or one that fills up between the two calls, drops the
    // snapshot and lets the frame go on.
    snapshots.refuseAdd = true;
    FrameDescriptor& refused = Frame(3, FRAME_SNAPSHOT);
    EXPECT_EQ(Pass({&refused}).size(), 1u);
    snapshots.refuseAdd = false;
    while (snapshots.list.size() < SnapshotStore::kMaxSnapshots)
        snapshots.list.push_back(std::make_unique<SnapshotDescriptor>());
    saver->RequestSnapshot();
    FrameDescriptor& full = Frame(4, 0);
    EXPECT_EQ(Pass({&full}).size(), 1u);
    EXPECT_EQ(snapshots.Count(), SnapshotStore::kMaxSnapshots);
    EXPECT_EQ(added, 2);
}

TEST_F(SaverTest, GatherEndRunsOnceAndTheSameFrameIsThenHandledAsUsual)
{
    std::vector<uint32_t> gathered;
    int ends = 0;
    saver->SetGatherCallback([&](FrameDescriptor& f) {
        gathered.push_back(f.frameNumber);
        return f.frameNumber < 2;
    });
    saver->SetGatherEndCallback([&] {
        EXPECT_TRUE(gui.isGuiThread());
        ++ends;
    });
    saver->SetFormat(RECORD_FORMAT_RAW24);
    saver->SetPrefix(dir.File("g"));
    saver->SetSuffix("");
    saver->StartExportGather();
    FrameDescriptor& f1 = Frame(1, FRAME_RECORD);
    FrameDescriptor& f2 = Frame(2, FRAME_RECORD);
    FrameDescriptor& f3 = Frame(3, FRAME_RECORD);
    EXPECT_EQ(Pass({&f1, &f2, &f3}), (std::vector<FrameDescriptor*>{&f1, &f2, &f3}));
    EXPECT_EQ(gathered, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(saver->ExportGathering());
    for (const char* f : {"g1.RAW", "g2.RAW", "g3.RAW"})
        EXPECT_TRUE(imgtest::FileExists(dir.File(f))) << f;
}

TEST_F(SaverTest, AFrameThatRaisesIsPassedOnAndTheWorkerGoesOn)
{
    saver->SetGatherCallback([](FrameDescriptor& f) -> bool {
        if (f.frameNumber == 1)
            throw std::bad_alloc();
        return true;
    });
    saver->StartExportGather();
    FrameDescriptor& f1 = Frame(1, FRAME_RECORD | FRAME_SNAPSHOT);
    FrameDescriptor& f2 = Frame(2, 0);
    EXPECT_EQ(Pass({&f1, &f2}), (std::vector<FrameDescriptor*>{&f1, &f2}));
    EXPECT_EQ(f1.flags & (FRAME_RECORD | FRAME_SNAPSHOT), 0u);
}

TEST_F(SaverTest, FlushPassesQueuedFramesOnWithoutWritingThem)
{
    saver->SetFormat(RECORD_FORMAT_BMP24);
    saver->SetPrefix(dir.File("f"));
    saver->StopThread();  // nothing takes frames from the queue now
    std::vector<FrameDescriptor*> queued;
    for (uint32_t n = 1; n <= 3; ++n) {
        queued.push_back(&Frame(n, FRAME_RECORD | FRAME_SNAPSHOT));
        saver->InputQueue()->Push(queued.back());
    }
    saver->Flush();
    ASSERT_EQ(output.Count(), 3);
    for (FrameDescriptor* f : queued) {
        EXPECT_EQ(output.Pop(0), f);
        EXPECT_EQ(f->flags & (FRAME_RECORD | FRAME_SNAPSHOT), 0u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
    EXPECT_EQ(snapshots.Count(), 0u);
}

TEST_F(SaverTest, SaveSnapshotFollowsTheDepthOfTheCode)
{
    SnapshotDescriptor flat;
    flat.width = 3;
    flat.height = 2;
    flat.colorSpace = COLOR_SPACE_YCBCR422;
    flat.pixels = imgtest::Busy(3, 2, false);
    SnapshotDescriptor deep = flat;
    deep.deep = 1;
    deep.pixels = imgtest::Busy(3, 2, true);

    EXPECT_FALSE(saver->SaveSnapshot(flat, RECORD_FORMAT_PNG48, dir.File("a")));
    EXPECT_FALSE(saver->SaveSnapshot(deep, RECORD_FORMAT_PNG24, dir.File("b")));
    EXPECT_TRUE(saver->SaveSnapshot(flat, 13, dir.File("c")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);

    EXPECT_TRUE(saver->SaveSnapshot(deep, RECORD_FORMAT_RAW48, dir.File("d")));
    EXPECT_EQ(imgtest::ReadBytes(dir.File("d.RAW")).size(), 12u + 36u);
    EXPECT_EQ(imgtest::ReadBytes(dir.File("d.RAW"))[1], COLOR_SPACE_YCBCR422);
    EXPECT_TRUE(saver->SaveSnapshot(flat, RECORD_FORMAT_IYU, dir.File("e")));
    EXPECT_EQ(imgtest::ReadBytes(dir.File("e.IYU")).size(), 18u);
    // A snapshot whose pixels do not cover its size is refused, not over-read.
    flat.pixels.resize(5);
    EXPECT_FALSE(saver->SaveSnapshot(flat, RECORD_FORMAT_BMP24, dir.File("f")));
    // The write fails: false.
    EXPECT_FALSE(saver->SaveSnapshot(deep, RECORD_FORMAT_PNG48, dir.File("gone/g")));
}

TEST_F(SaverTest, AFailedRecordWriteIsReportedOncePerRecording)
{
    std::vector<std::string> reasons;
    saver->SetRecordFailedCallback([&](const std::string& reason) { reasons.push_back(reason); });
    saver->SetFormat(RECORD_FORMAT_JPG24);
    saver->SetPrefix(dir.File("missing/") + "rec");
    saver->SetSuffix("");
    FrameDescriptor& f1 = Frame(1, FRAME_RECORD);
    FrameDescriptor& f2 = Frame(2, FRAME_RECORD);
    EXPECT_EQ(Pass({&f1, &f2}).size(), 2u);
    const std::string pid = std::to_string(getpid());
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(CountMasked(reasons[0]), "Record stopped because frame 1 could not be written to '" +
                                           dir.File("missing/") + "rec1.JPG' (the temporary file '" +
                                           dir.File("missing/") + ".rec1.JPG." + pid +
                                           "-N.part' could not be created: No such file or directory)");
    saver->SetFormat(RECORD_FORMAT_JPG24);  // a new recording
    f2.flags |= FRAME_RECORD;
    Pass({&f2});
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(CountMasked(reasons[1]), "Record stopped because frame 2 could not be written to '" +
                                           dir.File("missing/") + "rec2.JPG' (the temporary file '" +
                                           dir.File("missing/") + ".rec2.JPG." + pid +
                                           "-N.part' could not be created: No such file or directory)");
}

// The reason of a failed record write carries the file and the system's words.
TEST_F(SaverTest, ARecordFailureNamesTheFileAndTheSystemsReason)
{
    std::string reason;
    saver->SetRecordFailedCallback([&](const std::string& r) { reason = r; });
    auto setUp = [](SaverThread& s, int32_t format, const std::string& prefix) {
        s.SetFormat(format);
        s.SetPrefix(prefix);
        s.SetSuffix("");
    };
    std::vector<std::string> skipped;

    // The names a recording's temporary would take are taken (as by a
    // writer with the same process id in another pid namespace): the
    // reason names the last one tried. The next count is learnt from a
    // temporary made here, in the same process as the saver.
    const std::string taken = dir.File("taken");
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    std::string probe;
    const int probeFd = CreateTemporaryBeside(taken + "/probe", 0600, probe);
    ASSERT_GE(probeFd, 0);
    close(probeFd);
    std::filesystem::remove(probe);
    const unsigned next = static_cast<unsigned>(std::stoul(probe.substr(probe.rfind('-') + 1))) + 1;
    auto temporaryOf = [&](unsigned count) {
        return taken + "/.f1.PNG." + std::to_string(getpid()) + "-" + std::to_string(count) + ".part";
    };
    for (unsigned count = next; count < next + 100; ++count)
        imgtest::WriteBytes(temporaryOf(count), {});
    setUp(*saver, RECORD_FORMAT_PNG24, taken + "/f");
    EXPECT_EQ(Pass({&Frame(1, FRAME_RECORD)}).size(), 1u);
    EXPECT_EQ(reason, "Record stopped because frame 1 could not be written to '" + taken +
                          "/f1.PNG' (the temporary file '" + temporaryOf(next + 99) +
                          "' could not be created: File exists)");
    EXPECT_FALSE(imgtest::FileExists(taken + "/f1.PNG"));

    // Two folders of root's: one this user may not write to, and a sticky one
    // shared with everyone where another user has the frame's name. A child as
    // the one user records into each and sends the reason back through a pipe.
    const std::string locked = dir.File("locked");
    const std::string sticky = dir.File("sticky");
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(sticky.c_str(), 0755), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    imgtest::WriteBytes(sticky + "/f1.PNG", {'o', 't', 'h', 'e', 'r'});
    if (geteuid() == 0) {
        ASSERT_EQ(chown((sticky + "/f1.PNG").c_str(), 40002, 40002), 0);
        auto reasonAsUser = [&](const std::string& prefix, pid_t& child) {
            int channel[2];
            if (pipe(channel) != 0)
                return std::string("no pipe");
            child = fork();
            if (child == 0) {
                close(channel[0]);
                if (setresgid(40001, 40001, 40001) != 0 || setresuid(40001, 40001, 40001) != 0)
                    _exit(90);
                // A saver of its own, its step driven here: a child of a
                // threaded process starts no threads.
                std::string childReason;
                FrameQueue out;
                SaverThread own(&snapshots, &gui, &prompts);
                own.SetOutputQueue(&out);
                own.SetRecordFailedCallback([&](const std::string& r) { childReason = r; });
                setUp(own, RECORD_FORMAT_PNG24, prefix);
                FrameDescriptor& f = Frame(1, FRAME_RECORD, 640, 480);
                own.InputQueue()->Push(&f);
                own.Step();
                if (write(channel[1], childReason.data(), childReason.size()) !=
                    static_cast<ssize_t>(childReason.size()))
                    _exit(91);
                _exit(out.Pop(0) == &f ? 0 : 92);
            }
            close(channel[1]);
            std::string text;
            char buffer[512];
            for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
                text.append(buffer, static_cast<std::size_t>(n));
            close(channel[0]);
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            return text;
        };
        pid_t child = 0;
        const std::string refused = reasonAsUser(locked + "/f", child);
        EXPECT_EQ(CountMasked(refused), "Record stopped because frame 1 could not be written to '" + locked +
                                            "/f1.PNG' (the temporary file '" + locked + "/.f1.PNG." +
                                            std::to_string(child) +
                                            "-N.part' could not be created: Permission denied)");
        EXPECT_EQ(reasonAsUser(sticky + "/f", child),
                  "Record stopped because frame 1 could not be written to '" + sticky +
                      "/f1.PNG' (the file could not be replaced: Operation not permitted)");
        EXPECT_EQ(imgtest::ReadBytes(sticky + "/f1.PNG"), (std::vector<uint8_t>{'o', 't', 'h', 'e', 'r'}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sticky), {}), 1) << "the temporary is gone";
    } else {
        skipped.push_back("read-only and sticky folders: needs root for a child of another user");
    }

    // A full disk: a tmpfs of 64 KiB mounted for the test.
    const std::string full = dir.File("full");
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") == 0) {
        setUp(*saver, RECORD_FORMAT_RAW24, full + "/f");
        EXPECT_EQ(Pass({&Frame(1, FRAME_RECORD, 640, 480)}).size(), 1u);
        umount2(full.c_str(), MNT_DETACH);
        EXPECT_EQ(reason, "Record stopped because frame 1 could not be written to '" + full +
                              "/f1.RAW' (error on file write: No space left on device)");
    } else {
        skipped.push_back(std::string("full disk: cannot mount a tmpfs (") + std::strerror(errno) + ")");
    }
    if (!skipped.empty())
        GTEST_SKIP() << ::testing::PrintToString(skipped);
}

TEST(SaverDefaults, RecordFilesGoToTheHomeFolderUntilAPrefixIsSet)
{
    imgtest::ScratchDir home;
    const int status = testsupport::InChild([&] {
        setenv("HOME", home.Path().c_str(), 1);
        ManualGuiDispatcher gui;
        FrameQueue output;
        SaverThread saver(nullptr, &gui);
        saver.SetOutputQueue(&output);
        saver.SetFormat(RECORD_FORMAT_YUV);
        FrameDescriptor frame;
        frame.AllocateBuffers(2, 2, 12, PIXEL_FORMAT_RGB24);
        frame.frameNumber = 5;
        frame.flags = FRAME_RECORD;
        frame.colorSpace = COLOR_SPACE_YCBCR444;
        saver.InputQueue()->Push(&frame);
        saver.Step();
        return saver.GetStatusText() == "Recording (Frame 5), '5Frame'" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(imgtest::ReadBytes(home.File("5Frame.YUV")).size(), 8u);
}

}  // namespace
}  // namespace trv
