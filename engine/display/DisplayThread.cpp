#include "engine/display/DisplayThread.h"

#include "engine/core/CoreNotify.h"
#include "platform/clock/Sleeper.h"

#include <utility>

namespace trv {
namespace {

constexpr int kIdleSleepMs = 50;
constexpr int kQueueWaitMs = 50;

// The state pulse of each status kind.
uint64_t StatusPulse(uint32_t kind)
{
    switch (kind) {
        case FRAME_KIND_NO_SIGNAL:
            return DISPLAY_STATE_NO_SIGNAL;
        case FRAME_KIND_SIZE_CHANGED:
            return DISPLAY_STATE_UNSTABLE;
        case FRAME_KIND_IDLE:
            return DISPLAY_STATE_IDLE;
        case FRAME_KIND_BAD_COLOR_SPACE:
            return DISPLAY_STATE_BAD_COLOR_SPACE;
        case FRAME_KIND_PIXEL_CLOCK:
            return DISPLAY_STATE_PIXEL_CLOCK;
        default:
            return 0;
    }
}

bool IsYCbCr(int32_t colorSpace)
{
    return colorSpace == COLOR_SPACE_YCBCR444 || colorSpace == COLOR_SPACE_YCBCR422;
}

}  // namespace

DisplayThread::DisplayThread(GuiDispatcher* gui, UiPrompts* prompts, PreviewElements elements)
    : RingStage(
          "Display", [this](int32_t, int32_t) { return Step(); }, gui, prompts),
      graph_(std::make_unique<GraphHandler>(elements)),
      matrix_(kBt709PreviewMatrix),
      kernels_(BestPixelKernels()),
      scaler_(kernels_)
{
    thread_->SetPulseMask(DISPLAY_STATE_PULSE_MASK);
}

DisplayThread::~DisplayThread()
{
    Stop();
    graph_.reset();
}

void DisplayThread::Start(std::function<void()> startClosure)
{
    {
        ScopedPause pause(*thread_);
        startClosure_ = std::move(startClosure);
    }
    Worker::Start();
}

void DisplayThread::Stop()
{
    StopThread();
    // A frame held for the next step would otherwise never come home.
    if (current_ && OutputQueue()) {
        current_->flags &= ~uint32_t{FRAME_DISPLAY} & ~uint32_t{FRAME_KIND_MASK};
        PassOn();
    }
}

void DisplayThread::AddStateListener(StateCallback callback, void* data, uint64_t mask)
{
    thread_->AddStateListener(callback, data, mask);
}

void DisplayThread::Skip(FrameDescriptor& frame)
{
    frame.flags &= ~FRAME_DISPLAY;
}

void DisplayThread::SetPostMessage(PostMessageClosure post)
{
    ScopedPause pause(*thread_);
    postMessage_ = std::move(post);
}

void DisplayThread::SetRenderWindow(PreviewSurface* window)
{
    ScopedPause pause(*thread_);
    renderWindow_ = window;
}

void DisplayThread::SetRenderWindowClosure(RenderWindowClosure closure)
{
    ScopedPause pause(*thread_);
    renderWindowClosure_ = std::move(closure);
}

void DisplayThread::SetSizeClosure(SizeClosure closure)
{
    ScopedPause pause(*thread_);
    sizeClosure_ = std::move(closure);
}

void DisplayThread::SetPreviewSize(int32_t width, int32_t height)
{
    graph_->SetPreviewSize(width, height);
}

void DisplayThread::Schedule(std::function<void()> callback)
{
    thread_->SetAfterStep(std::move(callback));
}

void DisplayThread::PassOn()
{
    RingStage::PassOn(current_);
    current_ = nullptr;
}

bool DisplayThread::Step()
{
    if (!started_) {
        SleepMs(kIdleSleepMs);
        if (!renderWindow_ && renderWindowClosure_)
            Schedule([this] { RequestRenderWindow(); });
        else if (renderWindow_)
            Schedule([this] { MarkStarted(); });
        return true;
    }
    if (!OutputQueue()) {
        SleepMs(kQueueWaitMs);
        return true;
    }
    if (!current_) {
        current_ = inputQueue_.Pop(kQueueWaitMs);
        if (!current_)
            return true;
    }
    // The first frame only releases the start closure; it is handled in the
    // next step.
    if (startClosure_) {
        Schedule(std::exchange(startClosure_, nullptr));
        return true;
    }
    if (!ShowKind(*current_)) {
        PassOn();
        return true;
    }
    current_->flags &= ~FRAME_KIND_MASK;
    if (!(current_->flags & FRAME_DISPLAY)) {
        PassOn();
        return true;
    }
    // A new size holds the frame for one step while the GUI thread rebuilds
    // the graph; the next step shows it.
    if (current_->width != displayedWidth_ || current_->height != displayedHeight_) {
        displayedWidth_ = current_->width;
        displayedHeight_ = current_->height;
        Schedule([this] { BuildPreviewGraph(); });
        return true;
    }
    current_->flags &= ~FRAME_DISPLAY;
    ShowFrame(*current_);
    PassOn();
    return true;
}

// Turns the frame's kind into the preview window's state; false when the
// frame goes on undisplayed at once (video while the preview has failed).
bool DisplayThread::ShowKind(FrameDescriptor& frame)
{
    const uint32_t kind = frame.Kind();
    if (const uint64_t pulse = StatusPulse(kind)) {
        frame.flags &= ~FRAME_DISPLAY;
        thread_->SetState(DISPLAY_STATE_PREVIEW_FAILED, pulse);
    } else if (kind == FRAME_KIND_VIDEO && previewFailed_) {
        thread_->SetState(0, DISPLAY_STATE_PREVIEW_FAILED);
        frame.flags &= ~uint32_t{FRAME_DISPLAY} & ~uint32_t{FRAME_KIND_MASK};
        return false;
    } else if (kind == FRAME_KIND_VIDEO) {
        thread_->SetState(0, DISPLAY_STATE_VIDEO);
    }
    return true;
}

void DisplayThread::ShowFrame(FrameDescriptor& frame)
{
    // A stream not yet at the window's size still takes the frame, scaled
    // to what it has.
    graph_->FitStream();
    uint32_t* buffer = nullptr;
    if (graph_->GetFrameBuffer(&buffer) != 0)
        return;
    const uint8_t* src = frame.Pixels8();
    if (!src)
        return;
    scaler_.Convert(matrix_, src, frame.width, frame.height, IsYCbCr(frame.colorSpace), buffer, graph_->Width(),
                    graph_->Height());
    graph_->DeliverFrame();
}

void DisplayThread::ConvertToPreview(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height,
                                     int32_t colorSpace) const
{
    if (width <= 0 || height <= 0)
        return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    if (IsYCbCr(colorSpace))
        kernels_.yCbCrToBgrx(matrix_, src, out, pixels);
    else
        kernels_.rgbToBgrx(src, out, pixels);
}

void DisplayThread::RequestRenderWindow()
{
    if (renderWindowClosure_)
        renderWindowClosure_(graph_->RepaintClosure());
}

void DisplayThread::MarkStarted()
{
    started_ = true;
}

void DisplayThread::BuildPreviewGraph()
{
    // The closure is asked once: one that supplies nothing gets a graph
    // without a window, never a GUI thread that waits for one.
    if (!renderWindow_ && renderWindowClosure_)
        renderWindowClosure_(graph_->RepaintClosure());
    if (sizeClosure_)
        sizeClosure_(displayedWidth_, displayedHeight_);
    const int result = graph_->BuildGraph(renderWindow_.value_or(nullptr), displayedWidth_, displayedHeight_);
    previewFailed_ = result != 0;
    if (result != 0 && postMessage_)
        postMessage_(WM_CORE_NOTIFY, CORE_NOTIFY_PREVIEW_FAILED, result);
    // Samples are top-down like the frames, so the rows go out unflipped.
    graph_->SetFlip(0);
}

}  // namespace trv
