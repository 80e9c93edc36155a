#include "device/core/CaptureThread.h"
#include "device/core/EException.h"
#include "tests/support/SafetyNet.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace trv::dev {

namespace {

// Writes a known payload and trailer; the first trailer word has every bit
// set so the frame information mask shows.
class FakeHardware : public CaptureHardware {
public:
    int ReadBlock(uint8_t* buffer, int size) override
    {
        ++reads;
        if (raise)
            throw EException(ERR_DMA_FAILED);
        std::memset(buffer, 0x11, static_cast<std::size_t>(size));
        if (size >= 32)
            std::memcpy(buffer + size - 32, trailerWord, 4);
        return result;
    }
    int ReadCaptureStatus() override { return 0x40; }

    int reads = 0;
    int result = 0;
    bool raise = false;
    uint8_t trailerWord[4] = {0xFF, 0xFF, 0xFF, 0xFF};
};

}  // namespace

TEST(CaptureThread, ResizeKeepsTheBufferForTheSameSize)
{
    FakeHardware hw;
    CaptureThread thread(&hw);
    EXPECT_EQ(thread.PayloadSize(), 0);
    EXPECT_EQ(thread.Trailer(), nullptr);
    thread.Resize(1056);
    uint8_t* first = thread.Data();
    EXPECT_EQ(thread.PayloadSize(), 1024);
    EXPECT_EQ(thread.Trailer(), first + 1024);
    thread.Resize(1056);
    EXPECT_EQ(thread.Data(), first);
    thread.Resize(16);
    EXPECT_EQ(thread.Size(), 16);
    EXPECT_EQ(thread.PayloadSize(), 0);
    EXPECT_EQ(thread.Trailer(), nullptr);
}

TEST(CaptureThread, ReadsOneBlockPerTriggerWithMaskedFrameInfoAndStatus)
{
    FakeHardware hw;
    CaptureThread thread(&hw);
    thread.Resize(64);
    thread.Start();
    hw.result = 64;
    thread.Trigger();
    ASSERT_EQ(thread.DoneEvent().wait(testsupport::kSafetyNetMs), trv::WaitResult::Signalled);
    EXPECT_EQ(thread.result, 64);
    EXPECT_EQ(thread.frameInfo, 0x3FFFF);
    EXPECT_EQ(thread.status, 0x40);
    EXPECT_EQ(thread.Data()[0], 0x11);

    // Little-endian trailer word: 0x00012345 -> 0x12345.
    const uint8_t word[4] = {0x45, 0x23, 0x01, 0x00};
    std::memcpy(hw.trailerWord, word, 4);
    thread.Trigger();
    ASSERT_EQ(thread.DoneEvent().wait(testsupport::kSafetyNetMs), trv::WaitResult::Signalled);
    EXPECT_EQ(thread.frameInfo, 0x12345);
    EXPECT_EQ(hw.reads, 2);
}

TEST(CaptureThread, ARaisingReadReportsItsCodeAndStillSignalsDone)
{
    FakeHardware hw;
    hw.raise = true;
    CaptureThread thread(&hw);
    thread.Resize(64);
    thread.Start();
    thread.Trigger();
    ASSERT_EQ(thread.DoneEvent().wait(testsupport::kSafetyNetMs), trv::WaitResult::Signalled);
    EXPECT_EQ(thread.result, ERR_DMA_FAILED);
}

// A read into the caller's target leaves the thread's own buffer alone and
// reports like a triggered read; a job runs on the thread, then a trigger
// reads again, and a job that raises still ends the owner's wait.
TEST(CaptureThread, ReadsIntoATargetAndRunsJobsBetweenReads)
{
    FakeHardware hw;
    hw.result = 64;
    const uint8_t word[4] = {0x07, 0x00, 0x00, 0x00};
    std::memcpy(hw.trailerWord, word, 4);
    CaptureThread thread(&hw);
    thread.Resize(64);
    std::memset(thread.Data(), 0, 64);
    uint8_t target[64] = {};
    thread.ReadInto(target, sizeof target);
    EXPECT_EQ(thread.result, 64);
    EXPECT_EQ(thread.frameInfo, 7);
    EXPECT_EQ(thread.status, 0x40);
    EXPECT_EQ(target[0], 0x11);
    EXPECT_EQ(thread.Data()[0], 0);

    thread.Start();
    std::thread::id ranOn;
    thread.TriggerJob([&] { ranOn = std::this_thread::get_id(); });
    ASSERT_EQ(thread.DoneEvent().wait(testsupport::kSafetyNetMs), trv::WaitResult::Signalled);
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(hw.reads, 1);
    thread.Trigger();
    ASSERT_EQ(thread.DoneEvent().wait(testsupport::kSafetyNetMs), trv::WaitResult::Signalled);
    EXPECT_EQ(hw.reads, 2);
    EXPECT_EQ(thread.Data()[0], 0x11);

    thread.TriggerJob([] { throw EException(ERR_GENERIC); });
    EXPECT_EQ(thread.DoneEvent().wait(testsupport::kSafetyNetMs), trv::WaitResult::Signalled);
}

}  // namespace trv::dev
