#include "engine/display/ConversionThread.h"

#include "engine/display/PixelKernels.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32_props.h"

namespace trv {
namespace {

constexpr int kQueueWaitMs = 50;

size_t PixelCount(const FrameDescriptor& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return 0;
    return static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
}

}  // namespace

ConversionThread::ConversionThread(GuiDispatcher* gui, UiPrompts* prompts)
    : RingStage(
          "Conversion", [this](int32_t, int32_t) { return Step(); }, gui, prompts),
      kernels_(BestPixelKernels())
{
}

ConversionThread::~ConversionThread()
{
    StopThread();
}

void ConversionThread::Skip(FrameDescriptor& frame)
{
    frame.flags &= ~FRAME_COMPARE;
}

bool ConversionThread::Step()
{
    if (!OutputQueue()) {
        SleepMs(kQueueWaitMs);
        return true;
    }
    if (!current_) {
        if (inputQueue_.Count() == 0)
            busy_.store(false);
        current_ = inputQueue_.Pop(kQueueWaitMs);
        if (!current_)
            return true;
    }
    if (current_->flags & FRAME_CONVERT) {
        current_->flags &= ~FRAME_CONVERT;
        busy_.store(true);
        if (current_->pixelFormat == PIXEL_FORMAT_RGB48)
            Narrow48To24(kernels_, *current_);
        else if (current_->pixelFormat == PIXEL_FORMAT_PACKED30)
            UnpackPacked30(kernels_, *current_);
    }
    PassOn(current_);
    current_ = nullptr;
    return true;
}

void ConversionThread::Narrow48To24(const PixelKernelVariant& kernels, FrameDescriptor& frame)
{
    if (!frame.rawBlock || !frame.pixels24 || frame.rawBlock == frame.pixels24)
        return;
    kernels.narrow48To24(frame.rawBlock, frame.pixels24, PixelCount(frame));
}

void ConversionThread::UnpackPacked30(const PixelKernelVariant& kernels, FrameDescriptor& frame)
{
    if (!frame.rawBlock || !frame.pixels24 || !frame.pixels48 || frame.rawBlock == frame.pixels24 ||
        frame.rawBlock == frame.pixels48 || frame.pixels24 == frame.pixels48)
        return;
    kernels.unpackPacked30(frame.rawBlock, frame.pixels48, frame.pixels24, PixelCount(frame));
}

}  // namespace trv
