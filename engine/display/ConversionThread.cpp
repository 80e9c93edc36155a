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

ConversionThread::ConversionThread(GuiDispatcher* gui, UiPrompts* prompts) : kernels_(BestPixelKernels())
{
    GenericThreadParams params;
    params.oneShotAfterStep = true;
    params.step = [this](int32_t, int32_t) { return Step(); };
    thread_ = std::make_unique<GenericThread>("Conversion", std::move(params), true, gui, prompts);
}

ConversionThread::~ConversionThread()
{
    Stop();
}

void ConversionThread::Start()
{
    if (thread_)
        thread_->Start();
}

void ConversionThread::Stop()
{
    if (!thread_)
        return;
    thread_->Terminate();
    thread_->WaitFor();
    thread_.reset();
}

void ConversionThread::SetOutputQueue(FrameQueue* queue)
{
    if (thread_)
        thread_->Pause();
    output_ = queue;
    if (thread_)
        thread_->Resume();
}

void ConversionThread::Flush()
{
    if (thread_)
        thread_->Pause();
    if (output_)
        while (FrameDescriptor* frame = input_.Pop(0)) {
            frame->flags &= ~FRAME_COMPARE;
            output_->Push(frame);
        }
    if (thread_)
        thread_->Resume();
}

bool ConversionThread::Step()
{
    if (!output_) {
        SleepMs(kQueueWaitMs);
        return true;
    }
    if (!current_) {
        if (input_.Count() == 0)
            busy_.store(false);
        current_ = input_.Pop(kQueueWaitMs);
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
    output_->Push(current_);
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
