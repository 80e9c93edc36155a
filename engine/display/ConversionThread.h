#pragma once
#include <atomic>
#include <memory>

#include "engine/core/RingStage.h"
#include "engine/records/FrameDescriptor.h"

namespace trv {

class GuiDispatcher;
class UiPrompts;
struct PixelKernelVariant;

using FrameQueue = ThreadResourceQueue<FrameDescriptor>;

// The worker "Conversion": for deep-colour frames it fills the 8-bit buffer
// (and for packed 10-bit frames also the 16-bit buffer) that the later workers
// read, then passes every frame on to Compare, converted or not.
class ConversionThread : public RingStage<FrameDescriptor> {
public:
    explicit ConversionThread(GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr);
    // Stops the worker if it still runs. The queue's frames are the grab
    // worker's: the engine flushes them home first.
    ~ConversionThread() override;

    // Moves every queued frame on (pixel compare cleared), with the worker paused.
    using RingStage::Flush;
    // Ends the worker's thread and waits for it.
    void Stop() { StopThread(); }

    // 1 once a frame was converted, 0 when a step finds the queue empty. Only
    // a hint: a frame can arrive between that step and the next, so the
    // engine's stop-recording drain looks at the queue with the worker paused.
    bool Busy() const noexcept { return busy_.load(); }

    // The 8-bit components from the 16-bit raw block; nothing when a buffer
    // is missing or both are the same.
    static void Narrow48To24(const PixelKernelVariant& kernels, FrameDescriptor& frame);
    // The 16-bit and 8-bit components from one packed word per pixel; nothing
    // when a buffer is missing or two are the same.
    static void UnpackPacked30(const PixelKernelVariant& kernels, FrameDescriptor& frame);

private:
    bool Step();
    void Skip(FrameDescriptor& frame) override;

    const PixelKernelVariant& kernels_;
    FrameDescriptor* current_ = nullptr;
    std::atomic<bool> busy_{false};
};

}  // namespace trv
