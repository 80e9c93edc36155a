// The compare worker between two queues: what frames show in each mode, the
// results, the snapshots it keeps and frames of another size.
#include "engine/compare/CompareThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"
#include "tests/engine/support/ServeUntil.h"
#include "trvapi32_props.h"

namespace {

using trv::CompareThread;
using trv::FrameDescriptor;
using trv::SnapshotDescriptor;

class ListSnapshots final : public trv::SnapshotStore {
public:
    std::unique_ptr<SnapshotDescriptor> NewSnapshot() override
    {
        std::lock_guard<std::mutex> guard(lock);
        return list.size() >= kMaxSnapshots ? nullptr : std::make_unique<SnapshotDescriptor>();
    }
    int AddSnapshot(std::unique_ptr<SnapshotDescriptor> s) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (list.size() >= kMaxSnapshots)
            return -1;
        list.push_back(std::move(s));
        return static_cast<int>(list.size()) - 1;
    }
    std::vector<std::string> Names()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> names;
        for (const auto& s : list)
            names.push_back(s->name);
        return names;
    }
    std::mutex lock;
    std::vector<std::unique_ptr<SnapshotDescriptor>> list;
};

constexpr int32_t kWidth = 13, kHeight = 5;  // 65 pixels: not a whole number of passes
constexpr std::size_t kPixels = kWidth * kHeight;

class CompareWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        worker = std::make_unique<CompareThread>(snapshots);
        worker->SetOutputQueue(&out);
        worker->Start();
    }
    void TearDown() override
    {
        worker->StopThread();
        for (FrameDescriptor* f : frames)
            delete f;
    }

    // A reference of the test size, samples counting up.
    static SnapshotDescriptor Reference(bool deep)
    {
        SnapshotDescriptor s;
        s.width = kWidth;
        s.height = kHeight;
        s.deep = deep ? 1 : 0;
        s.bitsPerPixel = deep ? 36 : 24;
        s.pixels.resize(kPixels * 3 * (deep ? 2 : 1));
        for (std::size_t i = 0; i < s.pixels.size(); ++i)
            s.pixels[i] = static_cast<uint8_t>(i + 1);
        return s;
    }

    // A frame holding the reference with sample `differ` changed (-1: none).
    FrameDescriptor* Frame(const SnapshotDescriptor& reference, int pixelFormat, int differ)
    {
        auto* f = new FrameDescriptor;
        frames.push_back(f);
        f->AllocateBuffers(kWidth, kHeight, static_cast<int32_t>(kPixels * (reference.deep ? 6 : 3) + 32), pixelFormat);
        f->pixelFormat = pixelFormat;
        f->colorSpace = trv::COLOR_SPACE_YCBCR444;
        uint8_t* target = reference.deep ? f->pixels48 : f->Pixels8();
        std::copy(reference.pixels.begin(), reference.pixels.end(), target);
        if (differ >= 0)
            target[static_cast<std::size_t>(differ) * (reference.deep ? 2 : 1)] ^= 0x01;
        if (reference.deep && differ >= 0)
            target[static_cast<std::size_t>(differ) * 2 + 1] ^= 0x80;
        f->flags = trv::FRAME_MODE_PIXEL_COMPARE | trv::FRAME_KIND_VIDEO;
        return f;
    }

    // Sends a frame through the worker and waits for it.
    FrameDescriptor* Through(FrameDescriptor* f)
    {
        worker->InputQueue()->Push(f);
        FrameDescriptor* back = nullptr;
        const auto end = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
        while (!(back = out.Pop(1)) && std::chrono::steady_clock::now() < end)
            gui.processPending();
        gui.processPending();
        return back;
    }

    trv::ManualGuiDispatcher gui;
    trv::ScopedGuiDispatcher scopedGui{&gui};
    trv::RecordingUiPrompts prompts;
    trv::ScopedUiPrompts scopedPrompts{&prompts};
    ListSnapshots snapshots;
    trv::FrameQueue out;
    std::unique_ptr<CompareThread> worker;
    std::vector<FrameDescriptor*> frames;
};

TEST_F(CompareWorker, IdenticalFramesLeaveEveryCountButFramesComparedAtZero)
{
    const SnapshotDescriptor ref = Reference(false);
    ASSERT_TRUE(worker->SetReference(ref, kWidth, kHeight, true, true, false, 0xFFFF, 0xFFFF, 0xFFFF));
    worker->SetMode(CompareThread::ShowErrors);
    FrameDescriptor* f = Through(Frame(ref, PIXEL_FORMAT_RGB24, -1));
    ASSERT_NE(f, nullptr);
    const trv::CompareResults r = worker->Results();
    EXPECT_EQ(r.framesCompared, 1);
    EXPECT_EQ(r.differingSamples, (std::array<uint64_t, 3>{}));
    EXPECT_EQ(r.differingBits, (std::array<uint16_t, 3>{}));
    EXPECT_EQ(r.framesWithAnyDifference, 0);
    EXPECT_EQ(f->flags & trv::FRAME_COMPARE, 0u);
    for (std::size_t i = 0; i < kPixels * 3; ++i)
        ASSERT_EQ(f->Pixels8()[i], 0) << "the error image of an identical frame is black";
    EXPECT_TRUE(snapshots.Names().empty());
}

TEST_F(CompareWorker, ModesShowTheErrorImageOrTheAccumulation)
{
    struct Case {
        const char* name;
        bool deep;
        int pixelFormat;
        int32_t mode;
        bool showsErrors;  // the frame's 8-bit pixels become an error image
        bool rgb;          // the colour space becomes RGB
        bool halo;         // the marks of the highlight show too
    };
    const Case cases[] = {
        {"8-bit, count only", false, PIXEL_FORMAT_RGB24, CompareThread::CountOnly, false, false, false},
        {"8-bit, errors in place", false, PIXEL_FORMAT_RGB24, CompareThread::ShowErrors, true, false, true},
        {"8-bit own buffer, errors", false, PIXEL_FORMAT_PACKED30, CompareThread::ShowErrors, true, true, true},
        {"8-bit own buffer, accumulation", false, PIXEL_FORMAT_PACKED30, CompareThread::ShowAccumulated, true, true,
         false},
        {"deep, count only", true, PIXEL_FORMAT_RGB48, CompareThread::CountOnly, false, false, false},
        {"deep, errors", true, PIXEL_FORMAT_RGB48, CompareThread::ShowErrors, true, true, true},
        {"deep, accumulation", true, PIXEL_FORMAT_RGB48, CompareThread::ShowAccumulated, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapshotDescriptor ref = Reference(c.deep);
        // The halo is on: 65 pixels is no whole number of passes, and the
        // frame's 8-bit buffer has no spare room for an error image.
        ASSERT_TRUE(worker->SetReference(ref, kWidth, kHeight, true, false, c.deep, 0xFFFF, 0xFFFF, 0xFFFF));
        worker->SetMode(c.mode);
        const int differ = 3 * 64 + 1;  // green of the last pixel
        FrameDescriptor* f = Through(Frame(ref, c.pixelFormat, differ));
        ASSERT_NE(f, nullptr);
        const trv::CompareResults r = worker->Results();
        EXPECT_EQ(r.differingSamples, (std::array<uint64_t, 3>{0, 1, 0}));
        EXPECT_EQ(r.framesWithDifferences, (std::array<int32_t, 3>{0, 1, 0}));
        EXPECT_EQ(r.framesWithAnyDifference, 1);
        // 8-bit differences on the 12-bit scale; 16-bit ones shifted down.
        EXPECT_EQ(r.differingBits[1], c.deep ? 0x8001 >> 4 : 0x01 << 4);
        EXPECT_EQ(f->colorSpace, c.rgb ? trv::COLOR_SPACE_RGB : trv::COLOR_SPACE_YCBCR444);
        const uint8_t* shown = f->Pixels8();
        if (c.showsErrors) {
            EXPECT_EQ(shown[differ], 0xFF);
            EXPECT_EQ(shown[differ - 3 * 2], c.halo ? 0x7F : 0) << "two pixels left";
            EXPECT_EQ(shown[differ - 3 * kWidth * 3], c.halo ? 0x7F : 0) << "three lines up";
            EXPECT_EQ(shown[0], 0);
        } else if (!c.deep) {
            EXPECT_EQ(shown[differ], static_cast<uint8_t>(ref.pixels[differ] ^ 0x01)) << "untouched";
        }
    }
}

TEST_F(CompareWorker, AtMostFiveErrorImagesAndOneCumulationAtStop)
{
    const SnapshotDescriptor ref = Reference(false);
    ASSERT_TRUE(worker->SetReference(ref, kWidth, kHeight, false, true, false, 0xFFFF, 0xFFFF, 0xFFFF));
    int snapshotCalls = 0, resultCalls = 0;
    worker->SetSnapshotCallback([&] { ++snapshotCalls; });
    worker->SetResultsCallback([&] { ++resultCalls; });
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(Through(Frame(ref, PIXEL_FORMAT_RGB24, i)), nullptr);
    EXPECT_EQ(worker->Results().framesWithAnyDifference, 8);
    std::vector<std::string> names = snapshots.Names();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0].rfind("PxlError ", 0), 0u) << names[0];
    EXPECT_EQ(std::stoi(names[4].substr(9)), std::stoi(names[0].substr(9)) + 4) << "numbers count on";
    EXPECT_EQ(snapshotCalls, 5);
    // The first error image: sample 0 differs.
    EXPECT_EQ(snapshots.list[0]->pixels[0], 0xFF);
    EXPECT_EQ(snapshots.list[0]->pixels[1], 0);

    worker->Stop();
    EXPECT_FALSE(worker->Active());
    names = snapshots.Names();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[5].rfind("Error Cumulation ", 0), 0u) << names[5];
    const SnapshotDescriptor& all = *snapshots.list[5];
    EXPECT_EQ(all.pixels.size(), kPixels * 3);
    for (std::size_t i = 0; i < kPixels * 3; ++i)
        ASSERT_EQ(all.pixels[i], i < 8 ? 0xFF : 0) << i;
    EXPECT_EQ(snapshotCalls, 6);
    EXPECT_GE(resultCalls, 1) << "the stop reports the results";

    // A full snapshot list keeps no error image and no cumulation.
    while (snapshots.list.size() < trv::SnapshotStore::kMaxSnapshots)
        snapshots.list.push_back(std::make_unique<SnapshotDescriptor>());
    ASSERT_TRUE(worker->SetReference(ref, kWidth, kHeight, false, true, false, 0xFFFF, 0xFFFF, 0xFFFF));
    ASSERT_NE(Through(Frame(ref, PIXEL_FORMAT_RGB24, 0)), nullptr);
    worker->Stop();
    EXPECT_EQ(snapshots.list.size(), trv::SnapshotStore::kMaxSnapshots);
}

TEST_F(CompareWorker, ResultsAreReportedOnEveryEighthComparedFrameWhateverTheStepsBetween)
{
    const SnapshotDescriptor ref = Reference(false);
    ASSERT_TRUE(worker->SetReference(ref, kWidth, kHeight, false, false, false, 0xFFFF, 0xFFFF, 0xFFFF));
    std::vector<int32_t> reported;  // frames compared at each report
    worker->SetResultsCallback([&] { reported.push_back(worker->Results().framesCompared); });
    trv::GenericThread& thread = *worker->Thread();
    for (int i = 0; i < 16; ++i) {
        // At least one step without a frame before each frame, as between
        // the frames of a slow capture.
        const int32_t after = thread.Iteration() + 2;
        ASSERT_TRUE(enginetest::ServeUntil(gui, [&] { return thread.Iteration() >= after; }));
        ASSERT_NE(Through(Frame(ref, PIXEL_FORMAT_RGB24, -1)), nullptr);
    }
    EXPECT_TRUE(enginetest::ServeUntil(gui, [&] { return reported.size() >= 2; }));
    EXPECT_EQ(reported, (std::vector<int32_t>{8, 16}));
}

TEST_F(CompareWorker, AFrameOfAnotherSizePassesUncompared)
{
    const SnapshotDescriptor ref = Reference(false);
    ASSERT_TRUE(worker->SetReference(ref, kWidth, kHeight, false, false, false, 0xFFFF, 0xFFFF, 0xFFFF));
    int mismatches = 0;
    worker->SetSizeMismatchCallback([&] { ++mismatches; });
    FrameDescriptor* f = Frame(ref, PIXEL_FORMAT_RGB24, 0);
    f->height = kHeight - 1;
    ASSERT_EQ(Through(f), f);
    // The worker hands its callbacks to the GUI after the step that passed the
    // frame on, so they can arrive a moment after the frame.
    EXPECT_TRUE(enginetest::ServeUntil(gui, [&] { return mismatches == 1; }));
    EXPECT_EQ(worker->Results().framesCompared, 0);
    EXPECT_EQ(f->flags & trv::FRAME_COMPARE, 0u);
    // A frame not flagged for the compare passes unchanged.
    FrameDescriptor* live = Frame(ref, PIXEL_FORMAT_RGB24, 0);
    live->flags = trv::FRAME_MODE_LIVE | trv::FRAME_KIND_VIDEO;
    ASSERT_EQ(Through(live), live);
    EXPECT_EQ(live->flags, trv::FRAME_MODE_LIVE | trv::FRAME_KIND_VIDEO);
    EXPECT_EQ(worker->Results().framesCompared, 0);
    EXPECT_EQ(mismatches, 1);
}

}  // namespace
