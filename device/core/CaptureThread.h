#pragma once
#include "device/core/CaptureHardware.h"
#include "platform/sync/AutoResetEvent.h"
#include "platform/thread/NamedThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace trv::dev {

// Reads one block by DMA from one card on request, so the cards of an array
// transfer at the same time. The owner sizes the buffer, triggers, waits for
// DoneEvent and then reads result, status and frame information.
class CaptureThread {
public:
    static constexpr int kTrailerSize = 32;
    static constexpr int kWaitSliceMs = 500;
    static constexpr int32_t kFrameInfoMask = 0x3FFFF;
    // How long this thread, and an owner waiting for DoneEvent, watch for the
    // next hand-off before sleeping: the jobs of one block follow each other
    // within microseconds, and waking a sleeping thread costs more.
    static constexpr int kHandOffSpinUs = 50;

    explicit CaptureThread(CaptureHardware* hardware, std::string name = "Capture");
    ~CaptureThread();
    CaptureThread(const CaptureThread&) = delete;
    CaptureThread& operator=(const CaptureThread&) = delete;

    void Start();
    void Trigger() { startEvent_.set(); }
    // Runs job on this thread instead of a read; DoneEvent follows it. An
    // exception leaving the job is swallowed so the owner's wait still ends.
    void TriggerJob(std::function<void()> job);
    // The read of a trigger, done on the calling thread straight into target
    // (payload and trailer): for a block whose layout is the card's own.
    void ReadInto(uint8_t* target, int size);
    trv::AutoResetEvent& DoneEvent() { return doneEvent_; }

    // Reallocates only when the size changes, so blocks of one format reuse
    // the buffer the DMA writes into.
    void Resize(int size);
    int Size() const { return size_; }
    uint8_t* Data() { return buffer_.get(); }
    int PayloadSize() const { return size_ >= kTrailerSize ? size_ - kTrailerSize : 0; }
    // Null while the buffer is too small to hold a trailer.
    const uint8_t* Trailer() const { return size_ >= kTrailerSize ? buffer_.get() + PayloadSize() : nullptr; }

    // Valid after DoneEvent.
    int32_t frameInfo = 0;
    int32_t result = 0;
    int32_t status = 0;

private:
    void Run();
    void ReadOneBlock(uint8_t* data, int size);

    CaptureHardware* hardware_;
    std::unique_ptr<uint8_t[]> buffer_;
    int size_ = 0;
    trv::AutoResetEvent startEvent_;
    trv::AutoResetEvent doneEvent_;
    std::function<void()> job_;
    trv::NamedThread thread_;
};

}  // namespace trv::dev
