/*
 * Runs one ring stage that opens an audio source through the TRVAPI device calls, starts and stops
 * capture, and sends captured blocks down the stage's output queue. Step runs again and again on
 * the stage's thread. With no output queue it sleeps. With no handle it either sends end marks or
 * opens the bound source. With a handle, StepWithSource chooses between ending a failed recording,
 * idling, stopping, starting capture and reading a block. BindSource, StartRecording and
 * StopRecording change the shared fields inside a ScopedPause of the worker. Source and capture
 * bits go out through thread_->SetState, whose first argument clears bits and second sets them.
 * Block descriptors are pooled in freeQueue_, with at most kMaxBlocks in existence.
 */
#include "engine/audio/AudioGrabThread.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/clock/Sleeper.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv {
namespace {

constexpr uint64_t kCaptureBits = GRAB_STATE_RECORDING | GRAB_STATE_LIVE;

}  // namespace

AudioGrabThread::AudioGrabThread(GuiDispatcher* gui, UiPrompts* prompts)
    : RingStage(
          "AudioGrab", [this](int32_t iteration, int32_t) { return Step(iteration); }, gui, prompts)
{
    thread_->SetPulseMask(GRAB_STATE_OPEN_FAILED);
}

AudioGrabThread::~AudioGrabThread()
{
    // The thread stops first, so that Step cannot use the handle while it is being released here.
    StopThread();
    if (void* h = handle_.exchange(nullptr)) {
        if (capturing_)
            TRVAPI_Capture_Stop(h);
        TRVAPI_Device_ReleaseSourceHandle(&h);
    }
    // Only the blocks sitting in the free queue are deleted here.
    while (AudioBlockDescriptor* b = freeQueue_.Pop(0))
        delete b;
}

void AudioGrabThread::AddStateListener(StateCallback callback, void* data, uint64_t mask)
{
    thread_->AddStateListener(callback, data, mask);
}

void AudioGrabThread::RemoveStateListener(StateCallback callback, void* data)
{
    thread_->RemoveStateListener(callback, data);
}

// Both the live and the recording bits are cleared, whichever one was set.
void AudioGrabThread::StopCapture()
{
    TRVAPI_Capture_Stop(handle_.load());
    capturing_ = false;
    thread_->SetState(kCaptureBits, 0);
}

// Only the binding changes here and the handle is released; Step opens the newly bound source on a
// later pass.
void AudioGrabThread::BindSource(int32_t device, int32_t input, int32_t source)
{
    ScopedPause pause(*thread_);
    device_ = device;
    input_ = input;
    source_ = source;
    if (capturing_)
        StopCapture();
    if (void* h = handle_.exchange(nullptr)) {
        TRVAPI_Device_ReleaseSourceHandle(&h);
        thread_->SetState(GRAB_STATE_SOURCE_OPEN, 0);
    }
}

void AudioGrabThread::RecordingFailed(const std::string& reason)
{
    {
        std::lock_guard<std::mutex> guard(reasonLock_);
        stopReason_ = reason;
    }
    failed_ = true;
}

std::string AudioGrabThread::StopReason() const
{
    std::lock_guard<std::mutex> guard(reasonLock_);
    return stopReason_;
}

// Clears any earlier failure and reason; StepWithSource starts capture on its next pass, which
// sets the recording bit instead of the live one.
void AudioGrabThread::StartRecording()
{
    ScopedPause pause(*thread_);
    failed_ = false;
    {
        std::lock_guard<std::mutex> guard(reasonLock_);
        stopReason_.clear();
    }
    captureWanted_ = true;
    recordMode_ = true;
    blockFlags_ = AUDIO_BLOCK_RECORD;
}

void AudioGrabThread::StopRecording()
{
    ScopedPause pause(*thread_);
    // Later blocks carry the end flag, and StepWithSource stops capture because it is no longer
    // wanted.
    blockFlags_ = AUDIO_BLOCK_END;
    captureWanted_ = false;
    recordMode_ = false;
}

// Always returns true, so the stage keeps running; an exception only ends the current pass.
bool AudioGrabThread::Step(int32_t)
{
    try {
        if (!OutputQueue()) {
            SleepMs(50);
            return true;
        }
        if (handle_.load()) {
            StepWithSource();
            return true;
        }
        if (Unbound()) {
            SendEndMark();
            SleepMs(50);
            return true;
        }
        void* h = nullptr;
        const int result = TRVAPI_Device_GetSourceHandle(device_, input_, source_, &h);
        // On failure the binding is cleared to -1 and the error is kept; a non-negative result
        // with no handle is stored as ERR_GENERIC.
        if (result < 0 || !h) {
            device_ = input_ = source_ = -1;
            lastOpenError_ = result < 0 ? result : ERR_GENERIC;
            thread_->SetState(GRAB_STATE_SOURCE_OPEN, GRAB_STATE_OPEN_FAILED);
            return true;
        }
        // A newly opened source starts with no capture wanted; StartRecording is needed to begin.
        handle_ = h;
        capturing_ = false;
        captureWanted_ = false;
        thread_->SetState(0, GRAB_STATE_SOURCE_OPEN);
    } catch (const std::exception&) {
        // The step is retried.
    }
    return true;
}

void AudioGrabThread::StepWithSource()
{
    // The exchange clears the failure flag even when no capture is wanted, so an old failure
    // cannot end a later recording.
    if (failed_.exchange(false) && captureWanted_) {
        // The saver cannot write: the recording ends here, its file closes.
        captureWanted_ = false;
        recordMode_ = false;
        blockFlags_ = AUDIO_BLOCK_END;
        if (capturing_)
            StopCapture();
        else
            thread_->SetState(kCaptureBits, 0);
        SendEndMark();
        return;
    }
    if (!captureWanted_ && !capturing_) {
        SendEndMark();
        SleepMs(50);
        return;
    }
    // Capture is stopped once it is no longer wanted, and the handle is released only when the
    // binding is gone.
    if ((capturing_ && !captureWanted_) || Unbound()) {
        if (capturing_)
            StopCapture();
        if (Unbound()) {
            void* h = handle_.exchange(nullptr);
            TRVAPI_Device_ReleaseSourceHandle(&h);
            thread_->SetState(GRAB_STATE_SOURCE_OPEN, 0);
        }
        return;
    }
    if (!capturing_)
        StartCapture();
    else
        ReadBlock();
}

// Enables channels 0 to 7, commits the format, then reads back the block size and sample rate. If
// any step fails, capturing_ stays false, so the next pass tries again after a 10 ms sleep.
void AudioGrabThread::StartCapture()
{
    void* h = handle_.load();
    const int32_t on = 1;
    bool ok = true;
    for (int channel = 0; channel < 8 && ok; ++channel)
        ok = TRVAPI_Property_Set(h, PROP_AUDIO_CHANNEL_ENABLE + channel, 4, &on) == 0;
    int32_t blockSize = 0, rate = 0;
    ok = ok && TRVAPI_Property_Commit(h, PROP_GROUP_FORMAT) == 0 && TRVAPI_Property_Update(h, PROP_GROUP_FORMAT) == 0 &&
         TRVAPI_Property_Get(h, PROP_BLOCK_SIZE, 4, &blockSize) == 0 &&
         TRVAPI_Property_Update(h, PROP_GROUP_AUDIO_STATUS) == 0 &&
         TRVAPI_Property_Get(h, PROP_AUDIO_SAMPLE_RATE, 4, &rate) == 0 && TRVAPI_Capture_Start(h) == 0;
    if (!ok) {
        SleepMs(10);
        return;
    }
    blockSize_ = blockSize;
    // A reported rate of 0 is replaced by 44100.
    sampleRate_ = rate == 0 ? 44100 : rate;
    capturing_ = true;
    bytesCaptured_ = 0;
    if (recordMode_)
        thread_->SetState(GRAB_STATE_LIVE, GRAB_STATE_RECORDING);
    else
        thread_->SetState(GRAB_STATE_RECORDING, GRAB_STATE_LIVE);
}

void AudioGrabThread::ReadBlock()
{
    AudioBlockDescriptor* b = GetFreeBlock(false, 0);
    if (!b)
        return;
    int status = 0;
    // A positive result is the byte count, 0 means nothing is ready yet, and a negative result
    // stops capture. StepWithSource restarts capture on the next pass if it is still wanted.
    const int result = TRVAPI_Capture_GetBlock(handle_.load(), b->capacity, b->data.data(), &status, nullptr);
    b->status = static_cast<uint32_t>(status);
    b->blockType = AUDIO_BLOCK_TYPE_CARD;
    b->count = std::clamp(result, 0, b->capacity);
    if (result > 0) {
        bytesCaptured_ += result;
        b->flags = blockFlags_;
        const bool record = (b->flags & AUDIO_BLOCK_RECORD) != 0;
        // Only record-flagged blocks that PassOn accepts are counted.
        if (PassOn(b) && record)
            recordBlocksSent_++;
        return;
    }
    freeQueue_.Push(b);
    if (result == 0) {
        SleepMs(0);
        return;
    }
    StopCapture();
}

void AudioGrabThread::SendEndMark()
{
    // The end mark is skipped when no free block is available at that moment.
    if (AudioBlockDescriptor* b = GetFreeBlock(false, 0)) {
        b->flags = AUDIO_BLOCK_END;
        std::memset(b->data.data(), 0, static_cast<std::size_t>(b->capacity));
        PassOn(b);
    }
}

// Reuses a queued block when there is one. Otherwise it allocates a new one up to kMaxBlocks, and
// at the limit it waits in 50 ms slices. When a block was reused, spare ones are still queued and
// more than three exist, one spare is freed to shrink the pool.
AudioBlockDescriptor* AudioGrabThread::GetFreeBlock(bool wait, int timeoutMs)
{
    AudioBlockDescriptor* b = nullptr;
    if (freeQueue_.Count() > 0)
        b = freeQueue_.PopWait();
    else if (wait)
        b = freeQueue_.Pop(timeoutMs);
    if (!b) {
        if (blocks_ >= kMaxBlocks) {
            // Every block is out: wait for one in slices, so a stopping or
            // pausing worker never hangs on a saver that has stopped or is
            // held (a stop pauses this worker while the saver may be busy).
            while (!(b = freeQueue_.Pop(50)))
                if (thread_->Terminated() || thread_->PauseRequested())
                    return nullptr;
        } else {
            b = new AudioBlockDescriptor;
            blocks_++;
        }
    } else if (freeQueue_.Count() > 0 && blocks_ > 3) {
        if (AudioBlockDescriptor* extra = freeQueue_.Pop(0)) {
            delete extra;
            blocks_--;
        }
    }
    if (b->capacity != blockSize_ || b->data.empty()) {
        // The buffer is sized at twice the block size plus 4 bytes, so a block size of 4096 gives
        // 8196 bytes; a block size of zero or less gives 4 bytes.
        b->data.assign(static_cast<std::size_t>(blockSize_ > 0 ? blockSize_ : 0) * 2 + 4, 0);
        b->capacity = blockSize_;
    }
    b->channels = channels_;
    b->bitsPerSample = bitsPerSample_;
    b->sampleRate = sampleRate_;
    b->flags = 0;
    b->count = 0;
    return b;
}

}  // namespace trv
