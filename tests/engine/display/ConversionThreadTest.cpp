#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/display/ConversionThread.h"
#include "engine/display/PixelKernels.h"
#include "tests/support/SafetyNet.h"
#include "trvapi32_props.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace trv {
namespace {

// A frame of the given capture format whose raw block holds n bytes counting
// up from seed, and whose own buffers hold 0xEE.
std::unique_ptr<FrameDescriptor> Frame(int32_t pixelFormat, uint32_t flags, int32_t width = 19, int32_t height = 3)
{
    const int32_t bytesPerPixel = pixelFormat == PIXEL_FORMAT_RGB48 ? 6 : pixelFormat == PIXEL_FORMAT_PACKED30 ? 4 : 3;
    auto f = std::make_unique<FrameDescriptor>();
    f->AllocateBuffers(width, height, width * height * bytesPerPixel, pixelFormat);
    for (int32_t i = 0; i < f->blockSize; ++i)
        f->rawBlock[i] = static_cast<uint8_t>(i * 7 + 1);
    if (f->HasSeparate24())
        std::fill_n(f->pixels24, width * height * 3, 0xEE);
    if (f->pixels48 && f->pixels48 != f->rawBlock)
        std::fill_n(f->pixels48, width * height * 6, 0xEE);
    f->pixelFormat = pixelFormat;
    f->flags = flags;
    return f;
}

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n)
{
    return std::vector<uint8_t>(p, p + n);
}

class ConversionWorker : public ::testing::Test {
protected:
    void SetUp() override { conversion.SetOutputQueue(&out); }
    void TearDown() override { conversion.Stop(); }

    FrameDescriptor* PassThrough(FrameDescriptor* frame)
    {
        conversion.InputQueue()->Push(frame);
        return out.Pop(10000);
    }

    ManualGuiDispatcher gui;
    ConversionThread conversion{&gui};
    FrameQueue out;
};

TEST_F(ConversionWorker, ConvertsDeepColourFramesAndPassesEveryFrame)
{
    conversion.Start();
    const size_t n = 19 * 3;

    auto rgb48 = Frame(PIXEL_FORMAT_RGB48, uint32_t{FRAME_MODE_LIVE} | FRAME_KIND_VIDEO);
    ASSERT_EQ(PassThrough(rgb48.get()), rgb48.get());
    EXPECT_EQ(rgb48->flags, uint32_t{FRAME_DISPLAY} | FRAME_KIND_VIDEO);
    for (size_t i = 0; i < n * 3; ++i)
        ASSERT_EQ(rgb48->pixels24[i], rgb48->rawBlock[2 * i + 1]) << i;

    auto packed = Frame(PIXEL_FORMAT_PACKED30, uint32_t{FRAME_MODE_RECORD} | FRAME_KIND_VIDEO);
    ASSERT_EQ(PassThrough(packed.get()), packed.get());
    EXPECT_EQ(packed->flags, uint32_t{FRAME_DISPLAY} | FRAME_RECORD | FRAME_KIND_VIDEO);
    for (size_t p = 0; p < n; ++p)
        for (int k = 0; k < 3; ++k) {
            const uint8_t high = packed->rawBlock[4 * p + k];
            const int low = (packed->rawBlock[4 * p + 3] >> (2 * k)) & 3;
            ASSERT_EQ(packed->pixels24[3 * p + k], high);
            ASSERT_EQ(packed->pixels48[6 * p + 2 * k], low << 6);
            ASSERT_EQ(packed->pixels48[6 * p + 2 * k + 1], high);
        }

    // Nothing to convert: an 8-bit frame, a frame without the convert bit.
    auto rgb24 = Frame(PIXEL_FORMAT_RGB24, FRAME_MODE_LIVE);
    const auto raw24 = Bytes(rgb24->rawBlock, rgb24->blockSize);
    ASSERT_EQ(PassThrough(rgb24.get()), rgb24.get());
    EXPECT_EQ(Bytes(rgb24->rawBlock, rgb24->blockSize), raw24);
    EXPECT_EQ(rgb24->flags, uint32_t{FRAME_DISPLAY});
    auto unmarked = Frame(PIXEL_FORMAT_RGB48, FRAME_DISPLAY);
    ASSERT_EQ(PassThrough(unmarked.get()), unmarked.get());
    EXPECT_EQ(Bytes(unmarked->pixels24, n * 3), std::vector<uint8_t>(n * 3, 0xEE));

    // A step that finds the queue empty reports idle.
    const int32_t from = conversion.Thread()->Iteration();
    const auto limit = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
    while (conversion.Thread()->Iteration() < from + 2 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(conversion.Busy());
}

TEST_F(ConversionWorker, MissingOrSharedBuffersAreLeftAlone)
{
    const auto& kernels = BestPixelKernels();
    auto noTarget = Frame(PIXEL_FORMAT_RGB48, FRAME_CONVERT);
    noTarget->pixels24 = nullptr;
    ConversionThread::Narrow48To24(kernels, *noTarget);  // must not touch anything
    auto shared = Frame(PIXEL_FORMAT_PACKED30, FRAME_CONVERT);
    const auto raw = Bytes(shared->rawBlock, shared->blockSize);
    shared->pixels48 = shared->pixels24;
    ConversionThread::UnpackPacked30(kernels, *shared);
    EXPECT_EQ(Bytes(shared->rawBlock, shared->blockSize), raw);
    EXPECT_EQ(Bytes(shared->pixels24, 19 * 3 * 3), std::vector<uint8_t>(19 * 3 * 3, 0xEE));
}

TEST_F(ConversionWorker, FlushPassesQueuedFramesWithoutCompare)
{
    std::vector<std::unique_ptr<FrameDescriptor>> frames;
    for (int i = 0; i < 3; ++i) {
        frames.push_back(Frame(PIXEL_FORMAT_RGB48, uint32_t{FRAME_MODE_PIXEL_COMPARE} | FRAME_KIND_VIDEO));
        conversion.InputQueue()->Push(frames.back().get());
    }
    conversion.Flush();
    ASSERT_EQ(out.Count(), 3);
    for (auto& f : frames) {
        EXPECT_EQ(out.Pop(0), f.get());
        EXPECT_EQ(f->flags, uint32_t{FRAME_DISPLAY} | FRAME_CONVERT | FRAME_KIND_VIDEO);
    }
}

}  // namespace
}  // namespace trv
