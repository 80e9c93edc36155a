#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/compare/CompareKernels.h"
#include "engine/core/RingStage.h"
#include "engine/records/FrameDescriptor.h"
#include "engine/records/SnapshotStore.h"

namespace trv {

class GuiDispatcher;
class UiPrompts;

using FrameQueue = ThreadResourceQueue<FrameDescriptor>;

// What the software compare found since its reference was set.
struct CompareResults {
    // OR of every masked difference, on a 12-bit scale (16-bit differences
    // shifted right by 4, 8-bit ones left by 4).
    std::array<uint16_t, 3> differingBits{};
    std::array<uint64_t, 3> differingSamples{};
    int32_t framesCompared = 0;
    uint32_t errorImagesSaved = 0;
    std::array<int32_t, 3> framesWithDifferences{};  // R, G, B
    int32_t framesWithAnyDifference = 0;
};

// The worker "Compare" of the video ring: compares every frame flagged for
// it with a reference snapshot under per-component bit masks, keeps the
// frame's error image and the accumulated one, counts differing samples and
// frames, and can keep the first error images as snapshots.
class CompareThread : public RingStage<FrameDescriptor> {
public:
    // What a compared frame shows afterwards.
    enum Mode : int32_t { CountOnly = 0, ShowErrors = 1, ShowAccumulated = 2 };
    static constexpr uint32_t kMaxErrorImages = 5;

    explicit CompareThread(SnapshotStore& snapshots, GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr);
    // Stops the worker. The queue's frames are the grab worker's: the engine
    // flushes them home first.
    ~CompareThread() override;

    // The GUI thread's operations; each pauses the worker.
    // Loads the reference (width x height pixels of the capture) and resets
    // the results; false when its buffers cannot be had.
    bool SetReference(const SnapshotDescriptor& snapshot, int32_t width, int32_t height, bool highlight,
                      bool saveErrorImages, bool deep, uint16_t maskR, uint16_t maskG, uint16_t maskB);
    void SetMode(int32_t mode);
    // Moves every queued frame on, pixel compare cleared.
    using RingStage::Flush;
    // Stops the pixel compare, not the thread (StopThread ends that): keeps
    // the accumulated errors as an "Error Cumulation" snapshot and drops the
    // reference.
    void Stop();

    // Set by the frame-compare tab and the preview window; they run in the
    // GUI thread.
    void SetResultsCallback(std::function<void()> callback);
    void SetSnapshotCallback(std::function<void()> callback);
    void SetSizeMismatchCallback(std::function<void()> callback);

    CompareResults Results() const;
    bool Active() const noexcept { return active_.load(); }

    bool Step(int32_t iteration);

private:
    void Skip(FrameDescriptor& frame) override;
    void Compare(FrameDescriptor& frame, bool& scheduled);
    bool Compare8(std::size_t n, const uint8_t* pixels, uint8_t* out);
    bool Compare16(std::size_t n, const uint8_t* pixels);
    bool Tally(const SampleDifferences& d, int shift);
    // An 8-bit image of n pixels from 16-bit samples, with the halo when on.
    void ErrorImageTo8(std::size_t n, const uint8_t* src16, uint8_t* dst8);
    void MakeErrorSnapshot(const uint8_t* pixels, bool& scheduled);
    bool ShouldSave() const;
    void FreeBuffers();

    SnapshotStore& snapshots_;
    std::vector<uint8_t> reference_, error_, accumulation_;
    int32_t width_ = 0, height_ = 0;
    std::array<uint16_t, 3> masks_{0xFFFF, 0xFFFF, 0xFFFF};
    bool highlight_ = false, saveErrorImages_ = false, deep_ = false;
    std::atomic<bool> active_{false};
    int32_t mode_ = CountOnly;
    mutable std::mutex resultsLock_;
    CompareResults results_;
    std::function<void()> resultsCallback_, snapshotCallback_, sizeMismatchCallback_;
};

}  // namespace trv
