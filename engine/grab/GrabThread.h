#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/RingStage.h"
#include "engine/records/FrameDescriptor.h"
#include "engine/records/GrabState.h"

namespace trv {

class GuiDispatcher;
class UiPrompts;

using FrameQueue = ThreadResourceQueue<FrameDescriptor>;

// The on-board CRC compare's counters (properties 5000-5004).
struct CrcCounters {
    int32_t failedRed = 0;
    int32_t failedGreen = 0;
    int32_t failedBlue = 0;
    int32_t failedTotal = 0;
    int32_t framesCounted = 0;
    friend bool operator==(const CrcCounters&, const CrcCounters&) = default;
};

// The worker "Grab": opens the video source of the bound input, configures and
// starts the capture, reads one block per step into a frame and pushes it
// round the video ring. With nothing to capture it sends black status frames,
// so the preview always shows why. It heads the video ring and owns every
// frame of it: frames come home through its input queue, the free queue.
class GrabThread : public RingStage<FrameDescriptor> {
public:
    static constexpr int64_t kDefaultBudget = 0x1F400000;       // 500 MiB
    static constexpr double kLiveBytesPerSecond = 120000000.0;  // capture data a live preview may take

    explicit GrabThread(GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr);
    // Stops the thread, closes the source and frees every frame in the free
    // queue. The engine brings every frame home first.
    ~GrabThread() override;

    // Frames come home here at the end of the ring.
    FrameQueue* FreeQueue() noexcept { return InputQueue(); }

    // Setters of the GUI thread; each pauses the worker.
    void BindSource(int32_t device, int32_t input, int32_t source);
    void EnableCapture();
    void DisableCapture();
    void StartRecordMode(int32_t skip, int32_t frameLimit);
    // Ends record mode and the on-board CRC compare (its counters read first);
    // the capture goes on live.
    void StopRecordMode();
    void StartCrcCompare(bool pixelCompare);
    void SetCompareCrcs(int32_t mode, uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t crcR, uint32_t crcG,
                        uint32_t crcB);
    void SetCompareCrcs2(int32_t mode, uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t crcR1, uint32_t crcR2,
                         uint32_t crcG1, uint32_t crcG2, uint32_t crcB1, uint32_t crcB2);
    // Without pausing: the device library serialises access to the handle.
    int SetCrop(int32_t left, int32_t top, int32_t width, int32_t height);
    int DisableCrop();

    void SetCountersCallback(std::function<void()> callback);
    // The frame memory budget in bytes; the default budget when none is set.
    void SetBudgetCallback(std::function<int64_t()> callback);

    std::string GetFormatText() const;
    std::string GetRateText() const;
    int32_t GetBufferFill() const;
    int32_t GetBufferCapacity() const;
    std::string StopReason() const;
    // From any thread (the save worker when a frame cannot be written): the
    // next step ends the record capture as the frame limit does, with this
    // stop reason. A new record mode forgets an earlier request.
    void EndRecordCapture(std::string reason);
    // Stop pressed: the record capture takes no further frame into the
    // recording. The frames the card's store holds now are still delivered,
    // as a frame limit delivers its frames, and then the capture ends. A
    // store that had halted full is read until it is empty, and the capture
    // ends with the store-full reason.
    void DrainRecordCapture();
    // No record capture runs any more (or none was asked for): what it
    // delivered is on its way round the ring.
    bool RecordCaptureEnded() const noexcept { return !recordMode_ || recordOver_; }
    CrcCounters GetCrcCounters() const;
    // The card counted no frame in its CRC compare unit although frames
    // captured after the arm arrived: it has no unit. Cleared by the next
    // StartCrcCompare.
    bool CrcUnitSilent() const noexcept { return crcUnitSilent_.load(); }

    void AddStateListener(StateCallback callback, void* data, uint64_t mask);
    void RemoveStateListener(StateCallback callback, void* data);

    // The open video source; the user interface reads and sets properties on it.
    void* SourceHandle() const noexcept { return handle_.load(); }

    // Read by the user interface without a call.
    bool Signal() const noexcept { return signal_.load(); }
    double SourceFrameRate() const noexcept { return sourceFrameRate_.load(); }
    double CaptureRate() const noexcept { return captureRate_.load(); }
    int32_t BitsPerPixel() const noexcept { return bitsPerPixel_.load(); }
    int32_t ColorSpace() const noexcept { return colorSpace_.load(); }
    int32_t PixelFormat() const noexcept { return pixelFormat_.load(); }
    int32_t Width() const noexcept { return width_.load(); }
    int32_t Height() const noexcept { return height_.load(); }
    bool RecordMode() const noexcept { return recordMode_.load(); }
    bool Capturing() const noexcept { return capturing_.load(); }
    int32_t Skip() const noexcept { return skip_.load(); }
    int32_t RestartCount() const noexcept { return restartCount_.load(); }
    int32_t LastOpenError() const noexcept { return lastOpenError_.load(); }
    int32_t FramesInExistence() const noexcept { return framesInExistence_.load(); }
    int64_t AllocatedBytes() const noexcept { return allocatedBytes_.load(); }
    int32_t FramesCaptured() const noexcept { return framesCaptured_.load(); }
    // Frames delivered for recording since construction; the engine's stop
    // waits until the save worker has taken as many.
    uint64_t RecordFramesDelivered() const noexcept { return recordFramesDelivered_.load(); }
    int32_t BlockErrors() const noexcept { return blockErrors_.load(); }
    int32_t EmptyReads() const noexcept { return emptyReads_.load(); }

    // One pass of the worker; the thread calls it, tests may drive it directly.
    bool Step(int32_t iteration);

private:
    bool PollCrcCounters();
    void StepWithoutSource();
    void StepWithSource();
    void ConfigureAndStart();
    void ReadFrame();
    void StopCapture(uint64_t clearMask);
    void ReleaseSource();
    void OverflowControl();
    bool SelectPixelFormat();
    FrameDescriptor* GetFreeFrame(bool wait, int timeoutMs);
    void FreeFrame(FrameDescriptor* frame);
    void PushStatusFrame(uint32_t kind);
    void MakeBlack(FrameDescriptor* frame, uint32_t kind);
    void ReadCountersNow();
    static bool ReadCounters(void* handle, CrcCounters& out);
    void LoadCompareUnit(int32_t mode, const uint32_t masks[3], const uint32_t* const targets[3], int bytes);
    void SetTexts(std::string format, std::string rate);
    void Trace(int checkpoint);
    bool Unbound() const { return device_ < 0 || input_ < 0 || source_ < 0; }
    int UpdateOrFail(int group);
    void SetIdleGeometry();

    FrameQueue& freeQueue_ = inputQueue_;  // where frames come home
    std::atomic<void*> handle_{nullptr};
    mutable std::mutex lock_;  // texts, buffer fill and capacity, stop reason, counters

    int32_t device_ = -1, input_ = -1, source_ = -1;
    std::atomic<int32_t> framesInExistence_{0};
    std::atomic<double> sourceFrameRate_{0}, captureRate_{0};
    std::atomic<bool> capturing_{false}, captureWanted_{false}, recordMode_{false}, crcCompareOn_{false};
    bool interlaced_ = false;
    bool modeChanged_ = false;  // a mode switch while capturing: restart before the next frame
    // A record capture that stopped by itself (frame limit, a failed write,
    // a full store, a lost signal): started again, it would number its
    // frames from 1 over the files already written, so it waits for the
    // next mode switch instead.
    std::atomic<bool> recordOver_{false};
    // Stop pressed: the frames left are those the store held then; reaching
    // them ends the capture without a reason of its own, or with the
    // store-full reason when the store was full at the stop.
    bool stopDrain_ = false;
    bool stopFull_ = false;
    bool storeHalted_ = false;  // the last block came from a halted store
    int32_t recordSkip_ = 0;
    std::atomic<int32_t> lastOpenError_{0};
    uint32_t frameMode_ = FRAME_MODE_LIVE;
    uint32_t lastFrameNumber_ = 0;
    std::string formatText_, rateText_ = "Capture inactive", stopReason_;
    std::string recordEndReason_;  // under the lock, with the flag below
    std::atomic<bool> recordEndRequested_{false};
    int32_t bufferFill_ = 0, bufferCapacity_ = 0;
    int32_t overflowCounter_ = 0;
    std::atomic<int32_t> restartCount_{0};
    std::atomic<int32_t> width_{640}, height_{480};
    int32_t blockSize_ = 921600;
    std::atomic<int64_t> allocatedBytes_{0};
    std::atomic<int32_t> framesCaptured_{0}, blockErrors_{0}, emptyReads_{0};
    std::atomic<uint64_t> recordFramesDelivered_{0};
    std::atomic<int32_t> pixelFormat_{1};
    int32_t lastLivePixelFormat_ = 0;
    int32_t frameRate_ = 0;  // mHz
    std::atomic<int32_t> skip_{0};
    std::atomic<int32_t> bitsPerPixel_{24};
    int32_t colorFormat_ = 0;
    std::atomic<bool> signal_{false};
    std::atomic<int32_t> colorSpace_{COLOR_SPACE_RGB};
    int32_t framesLeft_ = -1;
    std::function<void()> countersCallback_;
    std::function<int64_t()> budgetCallback_;
    CrcCounters counters_;
    // Frames captured and the store's fill when the compare was armed.
    int32_t framesAtArm_ = 0, fillAtArm_ = 0;
    std::atomic<bool> crcUnitSilent_{false};
};

}  // namespace trv
