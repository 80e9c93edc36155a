#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/RingStage.h"
#include "engine/records/AudioBlockDescriptor.h"
#include "engine/records/GrabState.h"

namespace trv {

class GuiDispatcher;
class UiPrompts;

using AudioQueue = ThreadResourceQueue<AudioBlockDescriptor>;

// The worker "AudioGrab": keeps the selected input's audio source open and,
// while a recording with audio runs, reads its blocks and hands them to the
// audio saver. Outside a recording it sends an end mark every 50 ms, which
// makes the saver close its file. It heads the audio ring and owns every
// block of it: blocks come home through its input queue, the free queue.
class AudioGrabThread : public RingStage<AudioBlockDescriptor> {
public:
    static constexpr int kMaxBlocks = 25;

    explicit AudioGrabThread(GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr);
    ~AudioGrabThread() override;

    // Blocks come home here from the saver.
    AudioQueue* FreeQueue() noexcept { return InputQueue(); }

    void BindSource(int32_t device, int32_t input, int32_t source);
    void StartRecording();
    // Ends the record capture: later blocks carry the end mark, which closes
    // the saver's file.
    void StopRecording();
    // From the saver's thread: the recording file cannot be written, so the
    // capture stops and both capture bits fall; the console ends the
    // recording and shows the reason. Does not pause, so it is safe from
    // another worker.
    void RecordingFailed(const std::string& reason);
    // Why this worker ended the current or last recording itself (empty when
    // it did not); a new recording clears it.
    std::string StopReason() const;

    void AddStateListener(StateCallback callback, void* data, uint64_t mask);
    void RemoveStateListener(StateCallback callback, void* data);

    // The open audio source; the link-status window reads its properties.
    void* SourceHandle() const noexcept { return handle_.load(); }
    int32_t BlocksInExistence() const noexcept { return blocks_.load(); }
    int64_t BytesCaptured() const noexcept { return bytesCaptured_.load(); }
    int32_t SampleRate() const noexcept { return sampleRate_.load(); }
    int32_t LastOpenError() const noexcept { return lastOpenError_.load(); }
    bool Capturing() const noexcept { return capturing_.load(); }
    // Blocks sent for recording so far; none after StopRecording.
    uint64_t RecordBlocksSent() const noexcept { return recordBlocksSent_.load(); }

    bool Step(int32_t iteration);

private:
    void StepWithSource();
    void StartCapture();
    void ReadBlock();
    void StopCapture();
    void SendEndMark();
    AudioBlockDescriptor* GetFreeBlock(bool wait, int timeoutMs);
    bool Unbound() const { return device_ < 0 || input_ < 0 || source_ < 0; }

    AudioQueue& freeQueue_ = inputQueue_;  // where blocks come home
    int32_t device_ = -1, input_ = -1, source_ = -1;
    std::atomic<bool> capturing_{false};
    bool captureWanted_ = false, recordMode_ = false;
    std::atomic<bool> failed_{false};
    mutable std::mutex reasonLock_;
    std::string stopReason_;  // guarded by reasonLock_
    std::atomic<void*> handle_{nullptr};
    uint32_t blockFlags_ = 0;
    std::atomic<int32_t> blocks_{0};
    int32_t blockSize_ = 0;
    std::atomic<int32_t> lastOpenError_{0};
    int32_t channels_ = 8, bitsPerSample_ = 16;
    std::atomic<int32_t> sampleRate_{44100};
    std::atomic<int64_t> bytesCaptured_{0};
    std::atomic<uint64_t> recordBlocksSent_{0};
};

}  // namespace trv
