#include "engine/events/EventGrabThread.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/records/ByteOrder.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv {

int WalkEventBlock(const uint8_t* block, int32_t n, EventTimeBase& time, EventStore& store)
{
    int added = 0;
    const int32_t words = n / 4;
    for (int32_t w = 0; w < words;) {
        const uint32_t header = LoadLE32(block + 4 * w);
        if (header == 0)
            break;
        const uint8_t code = static_cast<uint8_t>(header >> 24);
        const int32_t length = static_cast<int32_t>((header >> 18) & 0x3F);
        const int64_t t = header & 0x3FFFF;
        // A length below 4 would never advance or copy a negative count, and
        // data past the bytes read is not there: the walk ends.
        if (length < 4 || 4 * w + length > n)
            break;
        if (!time.set && code != EVENT_TIMESTAMP_ROLLOVER) {
            if (time.resume) {
                // Wraps the card had while its FIFO was lost are not reported.
                while (t + time.base < static_cast<int64_t>(time.last))
                    time.base += 0x40000;
            } else {
                time.base = -t;
            }
            time.set = true;
            time.resume = false;
        }
        if (code == EVENT_TIMESTAMP_ROLLOVER) {
            time.base += 0x40000;
        } else {
            LinkEventRecord e;
            e.dataLength = static_cast<uint8_t>(length - 4);
            e.code = code;
            e.timestamp = static_cast<uint64_t>(t + time.base);
            time.last = e.timestamp;
            std::memcpy(e.data.data(), block + 4 * w + 4, static_cast<std::size_t>(length - 4));
            if (store.AppendEvent(e))
                ++added;
        }
        w += (length + 3) / 4;
    }
    return added;
}

EventGrabThread::EventGrabThread(EventStore& store, GuiDispatcher* gui, UiPrompts* prompts)
    : Worker(
          "Event Grab", [this](int32_t, int32_t) { return Step(); }, gui, prompts),
      store_(store)
{
}

EventGrabThread::~EventGrabThread()
{
    StopThread();
    if (void* h = handle_.exchange(nullptr)) {
        if (capturing_)
            TRVAPI_Capture_Stop(h);
        TRVAPI_Device_ReleaseSourceHandle(&h);
    }
}

void EventGrabThread::After(const std::function<void()>& callback)
{
    if (callback)
        thread_->SetAfterStep(callback);
}

void EventGrabThread::BindSource(int32_t device, int32_t input, int32_t source)
{
    ScopedPause pause(*thread_);
    device_ = device;
    input_ = input;
    source_ = source;
    if (capturing_) {
        TRVAPI_Capture_Stop(handle_.load());
        capturing_ = false;
        if (onCaptureStopped)
            onCaptureStopped();
    }
    if (void* h = handle_.exchange(nullptr)) {
        TRVAPI_Device_ReleaseSourceHandle(&h);
        block_.clear();
        if (onSourceReleased)
            onSourceReleased(this);
    }
}

bool EventGrabThread::Step()
{
    try {
        if (!handle_.load()) {
            if (device_ < 0 || input_ < 0 || source_ < 0) {
                SleepMs(50);
                return true;
            }
            void* h = nullptr;
            if (TRVAPI_Device_GetSourceHandle(device_, input_, source_, &h) < 0 || !h) {
                device_ = input_ = source_ = -1;
                return true;
            }
            handle_ = h;
            capturing_ = false;
            requested_ = false;
            time_ = EventTimeBase{};
            attemptsLeft_ = 5;
            After(onSourceOpened);
            return true;
        }
        const bool requested = requested_;
        if (!requested)
            restart_ = false;
        if (!capturing_ && !requested)
            SleepMs(50);
        else if (!capturing_)
            StartCaptureNow();
        else if (!requested) {
            TRVAPI_Capture_Stop(handle_.load());
            capturing_ = false;
            After(onCaptureStopped);
        } else {
            ReadBlock();
        }
    } catch (const std::exception&) {
        // The step is retried.
    }
    return true;
}

// True when attempts are left; otherwise the start is given up.
bool EventGrabThread::UseAttempt()
{
    if (--attemptsLeft_ > 0)
        return true;
    requested_ = false;
    attemptsLeft_ = 5;
    After(onStartFailed);
    return false;
}

// Each failed operation uses one of the start's attempts; while attempts
// are left the sequence goes on with its next operation.
void EventGrabThread::StartCaptureNow()
{
    void* h = handle_.load();
    if (!restart_) {
        time_ = EventTimeBase{};
    } else if (time_.set) {
        time_.set = false;
        time_.resume = true;
    }
    const bool updated = TRVAPI_Property_Update(h, PROP_GROUP_FORMAT) == 0;
    if (!updated && !UseAttempt())
        return;
    block_.clear();
    int32_t size = 0;
    TRVAPI_Property_Get(h, PROP_BLOCK_SIZE, 4, &size);
    blockSize_ = size;
    if (updated && size <= 0 && !UseAttempt())
        return;
    if (TRVAPI_Capture_Start(h) != 0 && !UseAttempt())
        return;
    if (blockSize_ <= 0)
        return;  // nothing to read into; the next step tries again
    block_.assign(static_cast<std::size_t>(blockSize_), 0);
    capturing_ = true;
    restart_ = false;
    overflowSeen_ = false;
    quietReads_ = 0;
    After(onCaptureStarted);
}

void EventGrabThread::ReadBlock()
{
    std::fill(block_.begin(), block_.end(), 0);
    int status = 0;
    const int n = TRVAPI_Capture_GetBlock(handle_.load(), blockSize_, block_.data(), &status, nullptr);
    // The card's FIFO ran full and dropped events; it says so once it is
    // read, and again at every read until the capture starts anew.
    constexpr auto kOverflow = static_cast<int>(CAPTURE_STATUS_HALTED | CAPTURE_STATUS_BUFFER_FULL);
    if ((status & kOverflow) == kOverflow && !overflowSeen_) {
        overflowSeen_ = true;
        ++overflows_;
    }
    if (n == 0) {
        // The FIFO holds 128 words, a few dozen events: while events come the
        // next look is soon, and only a quiet source is looked at every
        // 100 ms.
        const int32_t doublings = std::min(quietReads_, 7);
        quietReads_ = doublings + 1;
        SleepMs(std::min(100, 1 << doublings));
        return;
    }
    quietReads_ = 0;
    if (n < 0) {
        TRVAPI_Capture_Stop(handle_.load());
        capturing_ = false;
        restart_ = true;
        return;
    }
    WalkEventBlock(block_.data(), n < blockSize_ ? n : blockSize_, time_, store_);
}

}  // namespace trv
