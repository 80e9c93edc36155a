#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/RingStage.h"
#include "engine/display/PixelKernels.h"
#include "engine/display/PreviewScaler.h"
#include "engine/preview/GraphHandler.h"
#include "engine/records/DisplayState.h"
#include "engine/records/FrameDescriptor.h"

namespace trv {

class GuiDispatcher;
class UiPrompts;

using FrameQueue = ThreadResourceQueue<FrameDescriptor>;

// The worker "Display": turns the kinds the grab worker stamps on frames into
// status pulses for the preview window, rebuilds the preview graph when the
// frame size changes, and converts each displayable frame into the frame
// source's back buffer. Every frame travels on to the Saver, shown or not.
//
// The preview window supplies a render window through its closure: a surface,
// or explicitly none (the graph then runs without one). Until one of the two
// is known the worker takes no frame. It also says the size the surface shows
// pictures at (SetPreviewSize): each frame is converted and scaled to it in
// one pass, straight into the frame source's buffer.
class DisplayThread : public RingStage<FrameDescriptor> {
public:
    // Called in the GUI thread with the repaint closure; must call
    // SetRenderWindow before it returns.
    using RenderWindowClosure = std::function<void(std::function<void()> repaint)>;
    using SizeClosure = std::function<void(int32_t width, int32_t height)>;
    // Posts an application message (message, wParam, lParam) to the console.
    using PostMessageClosure = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

    // Throws GraphError GRAPH_ERR_COM_INIT when the media framework cannot
    // start.
    explicit DisplayThread(GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr, PreviewElements elements = {});
    // Stops the worker if it still runs and drops the graph.
    ~DisplayThread() override;

    // Stores the one-shot start closure (run in the GUI thread when the first
    // frame arrives), then starts the worker.
    void Start(std::function<void()> startClosure);
    void AddStateListener(StateCallback callback, void* data, uint64_t mask);
    // Moves every queued frame on with FRAME_DISPLAY cleared, with the worker
    // paused; a frame held as current stays.
    using RingStage::Flush;
    // Ends the worker's thread and waits for it; a frame it still held
    // travels on.
    void Stop();

    void SetPostMessage(PostMessageClosure post);

    // The preview window's side (GUI thread). nullptr: no window.
    void SetRenderWindow(PreviewSurface* window);
    void SetRenderWindowClosure(RenderWindowClosure closure);
    void SetSizeClosure(SizeClosure closure);
    // The size the render window shows pictures at; 0 x 0: the frame's own.
    // Read once per shown frame, so it is set without pausing the worker.
    void SetPreviewSize(int32_t width, int32_t height);

    GraphHandler& Graph() noexcept { return *graph_; }
    const PreviewColorMatrix& ColorMatrix() const noexcept { return matrix_; }
    int32_t DisplayedWidth() const noexcept { return displayedWidth_; }
    int32_t DisplayedHeight() const noexcept { return displayedHeight_; }
    bool PreviewFailed() const noexcept { return previewFailed_; }

    // Converts width x height pixels of 3 components into 32-bit BGRx:
    // colour spaces 1 and 2 are (Cr, Y, Cb), anything else (R, G, B).
    void ConvertToPreview(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t colorSpace) const;

private:
    bool Step();
    void Skip(FrameDescriptor& frame) override;
    bool ShowKind(FrameDescriptor& frame);
    void ShowFrame(FrameDescriptor& frame);
    void PassOn();
    void Schedule(std::function<void()> callback);
    void RequestRenderWindow();
    void MarkStarted();
    void BuildPreviewGraph();

    std::function<void()> startClosure_;
    int32_t displayedWidth_ = 0;
    int32_t displayedHeight_ = 0;
    bool started_ = false;
    bool previewFailed_ = false;
    std::unique_ptr<GraphHandler> graph_;
    FrameDescriptor* current_ = nullptr;
    PreviewColorMatrix matrix_;
    const PixelKernelVariant& kernels_;
    PreviewScaler scaler_;
    std::optional<PreviewSurface*> renderWindow_;  // empty until supplied
    RenderWindowClosure renderWindowClosure_;
    SizeClosure sizeClosure_;
    PostMessageClosure postMessage_;
};

}  // namespace trv
