#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/RingStage.h"
#include "engine/records/FrameDescriptor.h"
#include "engine/records/SnapshotStore.h"
#include "engine/save/ImageWriters.h"

namespace trv {

class GuiDispatcher;
class UiPrompts;

// The worker "Saver", last of the video ring. For every frame it hands the
// frame to the analyser export while that gathers, marks it for a requested
// snapshot, writes it to a file when it carries FRAME_RECORD, keeps a copy in
// the engine's snapshot list when it carries FRAME_SNAPSHOT, and gives it
// back to the grab worker. It owns the imaging binding (Imaging()), which the
// image loader also uses, and writes kept snapshots on request.
class SaverThread final : public ImageWriters, public RingStage<FrameDescriptor> {
public:
    // The binding's self-test failure leaves the constructor as std::runtime_error.
    explicit SaverThread(SnapshotStore* snapshots, GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr,
                         const ImageCodecProbe& probe = {});
    // Stops the thread. The engine flushes the worker before.
    ~SaverThread() override;

    // Record set-up; a new format starts a new recording.
    void SetFormat(int32_t code);
    void SetPrefix(std::string prefix);
    void SetSuffix(std::string suffix);
    // Describes the last recorded frame; empty until the first one.
    std::string GetStatusText() const;

    void RequestSnapshot() noexcept { snapshotRequest_.store(true); }
    void StartExportGather() noexcept { exportGathering_.store(true); }
    bool ExportGathering() const noexcept { return exportGathering_.load(); }
    // False once the worker found its queue empty with no frame in hand.
    bool Busy() const noexcept { return busy_.load(); }
    // Frames flagged for recording that the worker has written (or tried to,
    // or flushed) since construction; counted once the file is closed.
    uint64_t RecordFramesDone() const noexcept { return recordFramesDone_.load(); }

    // Passes every queued frame on without writing or keeping it; a frame in
    // hand is not touched.
    using RingStage::Flush;

    // Writes a kept snapshot with the writer of a format code, with the
    // worker paused. Deep codes (2, 4, 7, 9) need a deep snapshot and the
    // others an 8-bit one: false on a mismatch. A code outside 0-12 writes
    // nothing and gives true.
    bool SaveSnapshot(const SnapshotDescriptor& snapshot, int32_t code, const std::string& fileName);

    // Callbacks of the owners; each setter pauses the worker. The snapshot-added
    // and gather-end callbacks run once in the GUI thread after the step that
    // made them due; the gather callback runs in the Saver thread and asks for
    // further frames with true. The record-failed callback runs in the Saver
    // thread with the reason once per recording, when a frame could not be
    // written; the engine ends the record capture with it.
    void SetSnapshotAddedCallback(std::function<void()> callback);
    void SetGatherCallback(std::function<bool(FrameDescriptor&)> callback);
    void SetGatherEndCallback(std::function<void()> callback);
    void SetJpegQualityCallback(std::function<int32_t()> callback);
    void SetPngLevelCallback(std::function<int32_t()> callback);
    void SetRecordFailedCallback(std::function<void(const std::string& reason)> callback);

    // One pass of the worker; the thread calls it, tests may drive it directly.
    bool Step();

private:
    void Skip(FrameDescriptor& frame) override;
    void StepFrame(FrameDescriptor& frame);
    void Record(FrameDescriptor& frame);
    bool MakeSnapshot(const FrameDescriptor& frame);
    void PassOn();

    SnapshotStore* snapshots_;
    FrameDescriptor* held_ = nullptr;

    mutable std::mutex lock_;  // prefix, suffix, format code, status text, failure reported
    std::string prefix_;
    std::string suffix_ = "Frame";
    int32_t format_ = 0;
    std::string statusText_;
    bool recordFailed_ = false;  // this recording's write failure was reported

    std::atomic<bool> snapshotRequest_{false};
    std::atomic<bool> exportGathering_{false};
    std::atomic<bool> busy_{false};
    std::atomic<uint64_t> recordFramesDone_{0};

    std::function<void()> snapshotAdded_;
    std::function<bool(FrameDescriptor&)> gather_;
    std::function<void()> gatherEnd_;
    std::function<void(const std::string&)> recordFailedCallback_;
};

}  // namespace trv
