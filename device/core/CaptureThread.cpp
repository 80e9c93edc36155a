#include "device/core/CaptureThread.h"

#include "device/core/ErrorConversion.h"

namespace trv::dev {

CaptureThread::CaptureThread(CaptureHardware* hardware, std::string name)
    : hardware_(hardware), thread_(std::move(name))
{
}

CaptureThread::~CaptureThread()
{
    thread_.requestStop();
    startEvent_.interrupt();
    thread_.join();
}

void CaptureThread::Start()
{
    thread_.start([this] { Run(); });
}

void CaptureThread::Resize(int size)
{
    if (size < 0)
        size = 0;
    if (size == size_)
        return;
    buffer_.reset();
    size_ = 0;
    if (size > 0)
        buffer_.reset(new uint8_t[static_cast<std::size_t>(size)]);
    size_ = size;
}

void CaptureThread::Run()
{
    while (!thread_.stopRequested()) {
        if (startEvent_.wait(kWaitSliceMs, kHandOffSpinUs) != trv::WaitResult::Signalled)
            continue;
        if (job_) {
            try {
                job_();
            } catch (...) {
            }
            job_ = nullptr;
        } else {
            ReadOneBlock(buffer_.get(), size_);
        }
        doneEvent_.set();
    }
}

void CaptureThread::TriggerJob(std::function<void()> job)
{
    job_ = std::move(job);
    startEvent_.set();
}

void CaptureThread::ReadInto(uint8_t* target, int size)
{
    ReadOneBlock(target, size < 0 ? 0 : size);
}

void CaptureThread::ReadOneBlock(uint8_t* data, int size)
{
    frameInfo = 0;
    status = 0;
    // An exception must not end this thread: the owner is waiting for
    // DoneEvent and would wait forever.
    result = CallConverted([&] { return hardware_->ReadBlock(data, size); });
    if (size >= kTrailerSize) {
        const uint8_t* t = data + (size - kTrailerSize);
        uint32_t word = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
        frameInfo = static_cast<int32_t>(word & kFrameInfoMask);
    }
    int readStatus = 0;
    int code = CallConverted([&] {
        readStatus = hardware_->ReadCaptureStatus();
        return 0;
    });
    status = readStatus;
    if (code < 0 && result >= 0)
        result = code;
}

}  // namespace trv::dev
