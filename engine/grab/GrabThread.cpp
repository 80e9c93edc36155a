/*
 * Runs the worker at the head of the video ring. Each Step may poll the card's CRC counters, open
 * the bound source, configure and start a capture, or read one block into a frame and pass it on.
 * GUI-thread setters take a ScopedPause before they change fields the step reads. Texts, buffer
 * fill and capacity, the stop reason and the counters sit under lock_, and the getters copy them
 * out. Capture progress reaches listeners as thread state bits, set through SetState(clear, set).
 * Frames come back through the free queue, where GetFreeFrame reuses, trims or allocates them
 * within a memory budget.
 */
#include "engine/grab/GrabThread.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "engine/core/UiPrompts.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv {
namespace {

// Bits cleared when a capture stops while the link is still there; kCaptureAndSignal also drops
// the signal bit.
constexpr uint64_t kCaptureBits = GRAB_STATE_RECORDING | GRAB_STATE_LIVE;
constexpr uint64_t kCaptureAndSignal = GRAB_STATE_RECORDING | GRAB_STATE_LIVE | GRAB_STATE_SIGNAL;
constexpr const char* kStoreFull = "Capture stopped because grabber frame buffer was full";

// Any value other than the two YCbCr spaces, COLOR_SPACE_RGB included, is shown as "RGB".
const char* ColorSpaceName(int32_t colorSpace)
{
    switch (colorSpace) {
        case COLOR_SPACE_YCBCR444:
            return "YCbCr 4:4:4";
        case COLOR_SPACE_YCBCR422:
            return "YCbCr 4:2:2";
        default:
            return "RGB";
    }
}

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    // 160 bytes include the terminator, so snprintf cuts any longer text at 159 characters.
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Both helpers move a 32-bit property of 4 bytes and return the library's result, which callers
// treat as success only when it is 0.
int GetInt(void* handle, int id, int32_t& value)
{
    return TRVAPI_Property_Get(handle, id, 4, &value);
}

int SetInt(void* handle, int id, int32_t value)
{
    return TRVAPI_Property_Set(handle, id, 4, &value);
}

}  // namespace

// The step lambda drops the second argument and forwards only the iteration count to Step.
GrabThread::GrabThread(GuiDispatcher* gui, UiPrompts* prompts)
    : RingStage(
          "Grab", [this](int32_t iteration, int32_t) { return Step(iteration); }, gui, prompts)
{
    thread_->SetPulseMask(GRAB_STATE_FORMAT_CHANGED | GRAB_STATE_OPEN_FAILED);
}

GrabThread::~GrabThread()
{
    // The worker stops first, so no step can use the handle while it is released.
    StopThread();
    // The exchange empties handle_ before the release, so SourceHandle returns null from here on.
    if (void* h = handle_.exchange(nullptr)) {
        if (capturing_)
            TRVAPI_Capture_Stop(h);
        TRVAPI_Device_ReleaseSourceHandle(&h);
    }
    // Pop(0) does not wait: only frames already home are freed, and frames still elsewhere in the
    // ring are not touched.
    while (FrameDescriptor* f = freeQueue_.Pop(0))
        FreeFrame(f);
}

void GrabThread::SetTexts(std::string format, std::string rate)
{
    std::lock_guard<std::mutex> guard(lock_);
    formatText_ = std::move(format);
    rateText_ = std::move(rate);
}

void GrabThread::Trace(int checkpoint)
{
    // Checkpoints are padded to four digits, e.g. 42 gives "Grab Thread #0042".
    thread_->SetTraceText(Format("Grab Thread #%.4d", checkpoint));
}

// Stops a running capture that was not asked to stop by the user: the caller
// has set the stop reason.
void GrabThread::StopCapture(uint64_t clearMask)
{
    Trace(1);
    TRVAPI_Capture_Stop(handle_.load());
    // With capturing_ false, the next StepWithSource decides between a restart and staying idle.
    capturing_ = false;
    thread_->SetState(clearMask, 0);
}

void GrabThread::BindSource(int32_t device, int32_t input, int32_t source)
{
    // The pause keeps the worker out of a step while the device, input and source change together.
    // Binding any -1 leaves the stage unbound, and it then sends idle frames.
    ScopedPause pause(*thread_);
    device_ = device;
    input_ = input;
    source_ = source;
    SetTexts("", "Capture inactive");
    if (capturing_) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            // A rebind is no failure, so the stopped capture reports no reason. The signal bit
            // falls with the capture bits.
            stopReason_.clear();
        }
        StopCapture(kCaptureAndSignal);
    }
    // Releasing makes the next step, in StepWithoutSource, open the new triple.
    if (handle_.load())
        ReleaseSource();
}

// The source can close while its capture is stopped (disabled, or between a
// mode switch or the overflow control's restart and the next start) with its
// signal bit still set. The bit falls here, before the source bit as when a
// running capture stops, so the next source's first frame raises it anew.
void GrabThread::ReleaseSource()
{
    // The handle is taken before the release, so other threads already read null while the release
    // runs.
    void* h = handle_.exchange(nullptr);
    TRVAPI_Device_ReleaseSourceHandle(&h);
    thread_->SetState(GRAB_STATE_SIGNAL, 0);
    thread_->SetState(GRAB_STATE_SOURCE_OPEN, 0);
}

void GrabThread::EnableCapture()
{
    ScopedPause pause(*thread_);
    // The flag is read only by StepWithSource. StepWithoutSource clears it when it opens a source,
    // so a request made before the source opened is dropped.
    captureWanted_ = true;
}

void GrabThread::DisableCapture()
{
    ScopedPause pause(*thread_);
    captureWanted_ = false;
}

// The card's five compare counters; false when the group cannot be read.
bool GrabThread::ReadCounters(void* handle, CrcCounters& out)
{
    // Update refreshes the CRC group first. A single GetInt that fails leaves 0 in its slot,
    // because values is zero-initialised.
    if (TRVAPI_Property_Update(handle, PROP_GROUP_CRC) != 0)
        return false;
    std::array<int32_t, 5> values{};
    // Five consecutive ids from PROP_CRC_ERRORS_R fill failedRed, failedGreen, failedBlue,
    // failedTotal and framesCounted in that order.
    for (int i = 0; i < 5; ++i)
        GetInt(handle, PROP_CRC_ERRORS_R + i, values[static_cast<std::size_t>(i)]);
    out = CrcCounters{values[0], values[1], values[2], values[3], values[4]};
    return true;
}

void GrabThread::ReadCountersNow()
{
    void* h = handle_.load();
    CrcCounters now;
    // Nothing happens unless a compare is on and a source is open. The callback runs only after a
    // successful read.
    if (!crcCompareOn_ || !h || !ReadCounters(h, now))
        return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        counters_ = now;
    }
    if (countersCallback_)
        countersCallback_();
}

void GrabThread::StartRecordMode(int32_t skip, int32_t frameLimit)
{
    ScopedPause pause(*thread_);
    // The final counts are read before crcCompareOn_ falls, because ReadCountersNow returns early
    // once it is off.
    ReadCountersNow();
    frameMode_ = FRAME_MODE_RECORD;
    recordMode_ = true;
    crcCompareOn_ = false;
    recordSkip_ = skip;
    // -1 means no limit. With a limit of 100, ReadFrame ends the capture after the 100th delivered
    // frame.
    framesLeft_ = frameLimit;
    recordEndRequested_ = false;
    recordOver_ = false;
    stopDrain_ = false;
    stopFull_ = false;
    // The next step stops a running capture and restarts it with the record skip and the recording
    // state bit.
    modeChanged_ = true;
}

void GrabThread::EndRecordCapture(std::string reason)
{
    std::lock_guard<std::mutex> guard(lock_);
    recordEndReason_ = std::move(reason);
    recordEndRequested_ = true;
}

void GrabThread::StopRecordMode()
{
    ScopedPause pause(*thread_);
    // Same order as in StartRecordMode: counters first, then compare off, then a restart with the
    // live divider.
    ReadCountersNow();
    frameMode_ = FRAME_MODE_LIVE;
    recordMode_ = false;
    crcCompareOn_ = false;
    recordOver_ = false;
    stopDrain_ = false;
    stopFull_ = false;
    modeChanged_ = true;
}

void GrabThread::DrainRecordCapture()
{
    ScopedPause pause(*thread_);
    // A second press, or one after the capture ended, changes nothing.
    if (!recordMode_ || recordOver_ || stopDrain_)
        return;
    void* h = handle_.load();
    if (!h || !capturing_ || modeChanged_) {
        // No record capture runs yet: none starts.
        recordOver_ = true;
        return;
    }
    // A halted store takes no more frames: read until it is empty, which
    // ends the capture with the store-full reason.
    if (storeHalted_)
        return;
    int32_t fill = 0, capacity = 0;
    // A failed read counts as an empty store, which sets framesLeft_ to 0 and ends the capture at
    // the next ReadFrame.
    if (GetInt(h, PROP_BUFFER_FILL, fill) != 0)
        fill = 0;
    // E.g. 3 frames left with 10 stored: the limit ends the capture with its own reason.
    if (framesLeft_ != -1 && framesLeft_ <= fill)
        return;  // the frame limit comes first
    // E.g. 50 frames left with 10 stored: ReadFrame delivers 10 more and then stops. A negative
    // fill counts as 0.
    framesLeft_ = fill < 0 ? 0 : fill;
    stopDrain_ = true;
    // The capacity reads the last slot's number: a fill above it is a full
    // store, which may have halted since the last block.
    stopFull_ = GetInt(h, PROP_BUFFER_CAPACITY, capacity) == 0 && fill > capacity;
}

void GrabThread::StartCrcCompare(bool pixelCompare)
{
    ScopedPause pause(*thread_);
    crcCompareOn_ = true;
    {
        // A new compare shows no counts of the last one.
        std::lock_guard<std::mutex> guard(lock_);
        counters_ = CrcCounters{};
        // fillAtArm_ and framesAtArm_ are the baselines PollCrcCounters uses to tell a card
        // without a compare unit.
        fillAtArm_ = bufferFill_;
    }
    framesAtArm_ = framesCaptured_;
    crcUnitSilent_ = false;
    if (void* h = handle_.load())
        TRVAPI_Property_Set(h, PROP_CRC_ARM, 0, nullptr);
    if (pixelCompare)
        frameMode_ = FRAME_MODE_PIXEL_COMPARE;
}

// Loads the card's compare unit and arms it: mode and masks, and in mode 1
// the targets, `bytes` each (one value per card that carries the input).
void GrabThread::LoadCompareUnit(int32_t mode, const uint32_t masks[3], const uint32_t* const targets[3], int bytes)
{
    ScopedPause pause(*thread_);
    void* h = handle_.load();
    if (!h)
        return;
    SetInt(h, PROP_CRC_ENABLE, mode);
    // Each mask is 4 bytes. The targets are written only in mode 1, and they are committed with
    // the masks before the unit is armed.
    for (int c = 0; c < 3; ++c)
        TRVAPI_Property_Set(h, PROP_CRC_MASK_R + c, 4, &masks[c]);
    if (mode == 1) {
        for (int c = 0; c < 3; ++c)
            TRVAPI_Property_Set(h, PROP_CRC_TARGET_R + c, bytes, targets[c]);
    }
    TRVAPI_Property_Commit(h, PROP_GROUP_CRC);
    TRVAPI_Property_Set(h, PROP_CRC_ARM, 0, nullptr);
}

void GrabThread::SetCompareCrcs(int32_t mode, uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t crcR,
                                uint32_t crcG, uint32_t crcB)
{
    const uint32_t masks[3] = {maskR, maskG, maskB};
    // The pointers refer to this call's parameters. This works because LoadCompareUnit runs to its
    // end within the call.
    const uint32_t* const targets[3] = {&crcR, &crcG, &crcB};
    LoadCompareUnit(mode, masks, targets, 4);
}

void GrabThread::SetCompareCrcs2(int32_t mode, uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t crcR1,
                                 uint32_t crcR2, uint32_t crcG1, uint32_t crcG2, uint32_t crcB1, uint32_t crcB2)
{
    const uint32_t masks[3] = {maskR, maskG, maskB};
    // Two values per colour, sent as one 8-byte property each, e.g. crcR1 then crcR2.
    const uint32_t r[2] = {crcR1, crcR2}, g[2] = {crcG1, crcG2}, b[2] = {crcB1, crcB2};
    const uint32_t* const targets[3] = {r, g, b};
    LoadCompareUnit(mode, masks, targets, 8);
}

int GrabThread::SetCrop(int32_t left, int32_t top, int32_t width, int32_t height)
{
    void* h = handle_.load();
    if (!h)
        return ERR_INVALID_HANDLE;
    // The enable flag, size and offsets are staged one by one and take effect together at the
    // format-group commit.
    SetInt(h, PROP_CROP_ENABLE, 1);
    SetInt(h, PROP_CROP_WIDTH, width);
    SetInt(h, PROP_CROP_HEIGHT, height);
    SetInt(h, PROP_CROP_LEFT, left);
    SetInt(h, PROP_CROP_TOP, top);
    const int result = TRVAPI_Property_Commit(h, PROP_GROUP_FORMAT);
    // The user sees a message only for a negative result, and only when prompts exist. The result
    // is returned either way.
    if (result < 0) {
        if (UiPrompts* prompts = CurrentUiPrompts())
            prompts->ShowMessage(PromptIcon::Error,
                                 "Set Cropping didn't work with error code " + std::to_string(result));
    }
    return result;
}

int GrabThread::DisableCrop()
{
    void* h = handle_.load();
    if (!h)
        return ERR_INVALID_HANDLE;
    SetInt(h, PROP_CROP_ENABLE, 0);
    // Unlike SetCrop, a failure here raises no message.
    return TRVAPI_Property_Commit(h, PROP_GROUP_FORMAT);
}

void GrabThread::SetCountersCallback(std::function<void()> callback)
{
    ScopedPause pause(*thread_);
    // The pause is needed because the worker calls this callback from its steps.
    countersCallback_ = std::move(callback);
}

void GrabThread::SetBudgetCallback(std::function<int64_t()> callback)
{
    ScopedPause pause(*thread_);
    // GetFreeFrame calls this on every request, so a new budget applies to the next frame.
    budgetCallback_ = std::move(callback);
}

std::string GrabThread::GetFormatText() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return formatText_;
}

std::string GrabThread::GetRateText() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return rateText_;
}

int32_t GrabThread::GetBufferFill() const
{
    // The copy is made under the lock because the worker writes the fill after every block.
    std::lock_guard<std::mutex> guard(lock_);
    return bufferFill_;
}

int32_t GrabThread::GetBufferCapacity() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return bufferCapacity_;
}

std::string GrabThread::StopReason() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return stopReason_;
}

CrcCounters GrabThread::GetCrcCounters() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return counters_;
}

void GrabThread::AddStateListener(StateCallback callback, void* data, uint64_t mask)
{
    thread_->AddStateListener(callback, data, mask);
}

void GrabThread::RemoveStateListener(StateCallback callback, void* data)
{
    thread_->RemoveStateListener(callback, data);
}

bool GrabThread::Step(int32_t iteration)
{
    try {
        // On iterations 0, 8, 16 and so on, changed counters end the step so that the callback can
        // run.
        if (iteration % 8 == 0 && PollCrcCounters())
            return true;
        // Without an output queue there is nothing to pass frames to, so the stage waits in 50 ms
        // steps.
        if (!OutputQueue()) {
            SleepMs(50);
            return true;
        }
        if (!handle_.load())
            StepWithoutSource();
        else
            StepWithSource();
    } catch (const std::exception&) {
        // The step is retried; the worker never ends on its own.
    }
    return true;
}

// True when the counters changed: the step ends so that the tab sees them.
bool GrabThread::PollCrcCounters()
{
    void* h = handle_.load();
    // Polling needs a callback to report to, besides an open source and a running compare.
    if (!h || !crcCompareOn_ || !countersCallback_)
        return false;
    Trace(2);
    CrcCounters now;
    if (!ReadCounters(h, now))
        return false;
    bool changed;
    {
        std::lock_guard<std::mutex> guard(lock_);
        changed = !(now == counters_);
        counters_ = now;
    }
    // The frames in the store at the arm and the one on its way may have
    // passed the unit before it was armed; any frame after them passed it
    // armed. A card that counted none of them has no unit: told once.
    constexpr int32_t kOnItsWay = 2;
    // E.g. 3 frames stored at the arm and 100 captured: the card counts as silent once 106 frames
    // are captured and framesCounted is still 0. crcUnitSilent_ makes this report come once per
    // arm.
    if (!changed && !crcUnitSilent_ && now.framesCounted == 0 &&
        framesCaptured_ - framesAtArm_ > fillAtArm_ + kOnItsWay) {
        crcUnitSilent_ = true;
        changed = true;
    }
    if (changed)
        thread_->SetAfterStep(countersCallback_);
    return changed;
}

void GrabThread::SetIdleGeometry()
{
    // 921600 is 640 x 480 x 3 bytes of RGB24.
    width_ = 640;
    height_ = 480;
    blockSize_ = 921600;
    pixelFormat_ = PIXEL_FORMAT_RGB24;
}

void GrabThread::StepWithoutSource()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Without a source, the gauges show an empty store.
        bufferFill_ = 0;
        bufferCapacity_ = 0;
    }
    signal_ = false;
    if (Unbound()) {
        SetIdleGeometry();
        // The idle frame waits up to 50 ms for a free frame, then a further 50 ms pause paces idle
        // frames.
        if (FrameDescriptor* f = GetFreeFrame(true, 50)) {
            MakeBlack(f, FRAME_KIND_IDLE);
            PassOn(f);
        }
        SleepMs(50);
        return;
    }
    void* h = nullptr;
    Trace(3);
    const int result = TRVAPI_Device_GetSourceHandle(device_, input_, source_, &h);
    // On success the capture flags start from off. The source-open bit is set after the step, so
    // listeners see it once the handle is in place.
    if (result >= 0 && h) {
        handle_ = h;
        capturing_ = false;
        captureWanted_ = false;
        GenericThread* thread = thread_.get();
        thread_->SetAfterStep([thread] { thread->SetState(0, GRAB_STATE_SOURCE_OPEN); });
        return;
    }
    // The binding is forgotten, so later steps send idle frames instead of retrying. A
    // non-negative result with no handle is recorded as ERR_GENERIC.
    device_ = input_ = source_ = -1;
    lastOpenError_ = result < 0 ? result : ERR_GENERIC;
    thread_->SetState(GRAB_STATE_SOURCE_OPEN, GRAB_STATE_OPEN_FAILED);
    SleepMs(10);
}

void GrabThread::StepWithSource()
{
    if (!capturing_) {
        std::lock_guard<std::mutex> guard(lock_);
        // A stopped capture has nothing in the store to show.
        bufferFill_ = 0;
    }
    const bool wanted = captureWanted_;
    if (!wanted && !capturing_) {
        SleepMs(50);
        return;
    }
    // The user asked to stop, so no stop reason is kept. Without a binding the source is also
    // released.
    if ((capturing_ && !wanted) || Unbound()) {
        if (capturing_) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                stopReason_.clear();
            }
            StopCapture(kCaptureBits);
        }
        if (Unbound()) {
            Trace(4);
            ReleaseSource();
        }
        return;
    }
    if (capturing_ && modeChanged_) {
        // A mode switch while capturing: the next frame comes from a capture
        // started with the new mode's rate and flags.
        Trace(5);
        TRVAPI_Capture_Stop(handle_.load());
        capturing_ = false;
    }
    // The flag falls even when no capture ran, because the next start reads the new mode anyway.
    modeChanged_ = false;
    // The source stays open, but a record capture that ended is not restarted.
    if (!capturing_ && recordMode_ && recordOver_) {
        SleepMs(50);
        return;
    }
    if (!capturing_)
        ConfigureAndStart();
    else
        ReadFrame();
}

// A failed update or commit ends the configuration; no signal first shows
// a no-signal frame.
int GrabThread::UpdateOrFail(int group)
{
    // The checkpoint is 10 plus the group id. Any non-zero result is returned to the caller, and
    // only no-signal also shows a frame.
    Trace(10 + group);
    const int result = TRVAPI_Property_Update(handle_.load(), group);
    if (result == ERR_NO_SIGNAL) {
        PushStatusFrame(FRAME_KIND_NO_SIGNAL);
        SleepMs(50);
    }
    return result;
}

bool GrabThread::SelectPixelFormat()
{
    int32_t colorSpace;
    switch (colorFormat_) {
        case 0:
            colorSpace = COLOR_SPACE_RGB;
            break;
        case 1:
            colorSpace = COLOR_SPACE_YCBCR422;
            break;
        case 2:
            colorSpace = COLOR_SPACE_YCBCR444;
            break;
        default:
            return false;
    }
    int32_t format;
    switch (bitsPerPixel_) {
        // 6 bits per colour (18 bpp) is captured as RGB24. An unknown depth or color format
        // returns false and leaves both fields unchanged.
        case 18:
        case 24:
            format = PIXEL_FORMAT_RGB24;
            break;
        case 30:
            format = PIXEL_FORMAT_PACKED30;
            break;
        case 36:
            format = PIXEL_FORMAT_RGB48;
            break;
        default:
            return false;
    }
    colorSpace_ = colorSpace;
    pixelFormat_ = format;
    return true;
}

// The sequence is: link status, then pixel format choice and commit, then format and timing
// updates, then geometry, then skip, then start. Any failing step returns, and the next step
// starts over.
void GrabThread::ConfigureAndStart()
{
    void* h = handle_.load();
    if (UpdateOrFail(PROP_GROUP_LINK_STATUS) != 0)
        return;
    int32_t bitsPerColor = 0;
    // E.g. 10 bits per colour gives 30 bpp and PACKED30. A failed read assumes 24.
    bitsPerPixel_ = GetInt(h, PROP_LINK_BITS_PER_COLOR, bitsPerColor) == 0 ? 3 * bitsPerColor : 24;
    int32_t colorFormat = 0;
    colorFormat_ = GetInt(h, PROP_LINK_COLOR_FORMAT, colorFormat) == 0 ? colorFormat : 0;
    if (!SelectPixelFormat()) {
        SetIdleGeometry();
        PushStatusFrame(FRAME_KIND_BAD_COLOR_SPACE);
        SleepMs(50);
        return;
    }
    SetInt(h, PROP_PIXEL_FORMAT, pixelFormat_);
    Trace(20);
    if (TRVAPI_Property_Commit(h, PROP_GROUP_FORMAT) != 0)
        return;
    if (UpdateOrFail(PROP_GROUP_FORMAT) != 0 || UpdateOrFail(PROP_GROUP_TIMING) != 0)
        return;
    int32_t width = 0, height = 0, blockSize = 0, frameRate = 0, interlaced = 0;
    GetInt(h, PROP_FRAME_WIDTH, width);
    GetInt(h, PROP_FRAME_HEIGHT, height);
    GetInt(h, PROP_BLOCK_SIZE, blockSize);
    GetInt(h, PROP_TIMING_FRAME_RATE, frameRate);
    GetInt(h, PROP_TIMING_INTERLACED, interlaced);
    // Any other value aborts before the fields change, and the next step tries again.
    if (interlaced != 0 && interlaced != 1)
        return;
    width_ = width;
    height_ = height;
    blockSize_ = blockSize;
    frameRate_ = frameRate;
    interlaced_ = interlaced == 1;
    // frameRate is in mHz: 60000 gives 60.0 Hz.
    const double sourceRate = frameRate * 0.001;
    sourceFrameRate_ = sourceRate;

    if (recordMode_) {
        skip_ = recordSkip_;
        // Skip N keeps every (N+1)th frame: at 60 Hz, skip 1 gives 30 fps.
        captureRate_ = sourceRate / (recordSkip_ + 1);
        std::lock_guard<std::mutex> guard(lock_);
        rateText_ = Format("Recording @%.1f fps", captureRate_.load());
    } else {
        // This finds the smallest divider u within 120 MB/s. E.g. an 8294400-byte block at 60 Hz
        // needs 497.7 MB/s, so u=5 (99.5 MB/s), giving skip 4 and 12 fps with no restarts. Every
        // overflow restart adds one more skipped frame. If no u up to 100 fits, skip_ and
        // captureRate_ keep their last values.
        for (int u = 1; u <= 100; ++u) {
            if (static_cast<double>(blockSize) * sourceRate / u <= kLiveBytesPerSecond) {
                skip_ = u - 1 + restartCount_;
                captureRate_ = sourceRate / (u + restartCount_);
                break;
            }
        }
        std::lock_guard<std::mutex> guard(lock_);
        rateText_ = Format("Live preview @%.1f fps", captureRate_.load());
    }
    SetInt(h, PROP_CAPTURE_MODE, CAPTURE_MODE_CONTINUOUS);
    SetInt(h, PROP_CAPTURE_SEQUENCE, 1);
    SetInt(h, PROP_CAPTURE_SKIP, skip_);

    Trace(30);
    const int result = TRVAPI_Capture_Start(h);
    if (result == 0) {
        capturing_ = true;
        storeHalted_ = false;
        // Frame numbers restart from 1 with each started capture.
        lastFrameNumber_ = 0;
        signal_ = true;
        {
            std::lock_guard<std::mutex> guard(lock_);
            formatText_ = Format("%dx%d%c @%.1f Hz, %s, %d bpp", width, height, interlaced_ ? 'i' : 'p', sourceRate,
                                 ColorSpaceName(colorSpace_), bitsPerPixel_.load());
        }
        if (recordMode_) {
            thread_->SetState(GRAB_STATE_LIVE, GRAB_STATE_RECORDING);
            // A recording needs the pixel format of the last live capture. E.g. live ran in RGB24
            // and the link now gives 30 bpp: the record is refused, and recordOver_ keeps it from
            // restarting.
            if (pixelFormat_ != lastLivePixelFormat_) {
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    stopReason_ = "Record didn't start, because color format was changed";
                }
                recordOver_ = true;
                StopCapture(kCaptureAndSignal);
            }
        } else {
            // Format-changed is set with live at each live start.
            thread_->SetState(GRAB_STATE_RECORDING, GRAB_STATE_LIVE | GRAB_STATE_FORMAT_CHANGED);
            lastLivePixelFormat_ = pixelFormat_;
        }
    } else if (result == ERR_PIXEL_CLOCK_EXCEEDED) {
        // No capture runs, so the black frame is taken only if one is free now. The next step
        // tries the start again.
        if (FrameDescriptor* f = GetFreeFrame(false, 0)) {
            MakeBlack(f, FRAME_KIND_PIXEL_CLOCK);
            f->blockStatus = CAPTURE_STATUS_STREAM_FLAG;
            PassOn(f);
        }
    }
}

void GrabThread::ReadFrame()
{
    void* h = handle_.load();
    // The exchange consumes the request, so it ends at most one capture.
    const bool endRequested = recordMode_ && recordEndRequested_.exchange(false);
    if (recordMode_ && (framesLeft_ == 0 || endRequested)) {
        framesLeft_ = -1;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (endRequested)
                stopReason_ = recordEndReason_;
            else if (stopDrain_)
                stopReason_ = stopFull_ ? kStoreFull : "";
            else
                stopReason_ = "Record frame limit reached";
        }
        recordOver_ = true;
        // The read-out after Stop ends a capture whose link is still there:
        // the signal stays, so the console does not report a lost one.
        StopCapture(stopDrain_ && !endRequested ? kCaptureBits : kCaptureAndSignal);
        return;
    }
    FrameDescriptor* f = GetFreeFrame(false, 0);
    // With no free frame at hand the block stays on the card for a later step.
    if (!f)
        return;
    int status = 0;
    Trace(40);
    const int result = TRVAPI_Capture_GetBlock(h, f->blockSize, f->rawBlock, &status, nullptr);
    f->blockStatus = static_cast<uint32_t>(status);
    // 0 means no block was ready: the frame goes home unused and the worker yields.
    if (result == 0) {
        freeQueue_.Push(f);
        emptyReads_++;
        SleepMs(0);
        return;
    }
    if (result < 0) {
        blockErrors_++;
        SetTexts("", "Capture inactive");
        Trace(41);
        TRVAPI_Capture_Stop(h);
        capturing_ = false;
        // A record capture that failed is not restarted.
        recordOver_ = recordMode_.load();
        const uint32_t s = f->blockStatus;
        std::string reason;
        if (s & (CAPTURE_STATUS_SIZE_CHANGED | CAPTURE_STATUS_STREAM_FLAG)) {
            // A new size or a stream change starts the live divider afresh. The timing update
            // tells a lost signal from a new size.
            restartCount_ = 0;
            Trace(42);
            const int timing = TRVAPI_Property_Update(h, PROP_GROUP_TIMING);
            // A lost signal stops the card's video clock: the measurement
            // then reports no clock rather than no lock.
            if (timing == ERR_GENERIC || timing == ERR_NO_SIGNAL || timing == ERR_NO_VIDEO_CLOCK) {
                signal_ = false;
                MakeBlack(f, FRAME_KIND_NO_SIGNAL);
                reason = "Capture stopped because of no signal state was detected";
            } else {
                MakeBlack(f, FRAME_KIND_SIZE_CHANGED);
                reason = "Capture stopped because image size has changed";
            }
            // The black frame travels the ring so the preview shows why the capture stopped.
            PassOn(f);
            {
                std::lock_guard<std::mutex> guard(lock_);
                stopReason_ = reason;
            }
            thread_->SetState(kCaptureAndSignal, 0);
            return;
        }
        reason = (s & CAPTURE_STATUS_BUFFER_FULL) ? kStoreFull : "Capture stopped due to unknown reason";
        // A full store or an unknown error passes no frame on and keeps the signal bit.
        freeQueue_.Push(f);
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopReason_ = reason;
        }
        thread_->SetState(kCaptureBits, 0);
        return;
    }
    framesCaptured_++;
    // Only a set limit counts down.
    if (framesLeft_ != -1)
        framesLeft_--;
    f->bitsPerPixel = static_cast<int16_t>(bitsPerPixel_.load());
    f->colorSpace = colorSpace_;
    f->frameNumber = ++lastFrameNumber_;
    f->flags = frameMode_ | FRAME_KIND_VIDEO;
    // The count lets the engine's stop wait until the save worker has taken each recorded frame.
    if (f->flags & FRAME_RECORD)
        recordFramesDelivered_++;
    PassOn(f);
    {
        std::lock_guard<std::mutex> guard(lock_);
        int32_t value = 0;
        if (GetInt(h, PROP_BUFFER_CAPACITY, value) == 0)
            bufferCapacity_ = value;
        bufferFill_ = GetInt(h, PROP_BUFFER_FILL, value) == 0 ? value : 0;
        // After Stop the store still takes frames that are not recorded:
        // the gauge shows what of the recording is left in it.
        if (stopDrain_ && bufferFill_ > framesLeft_)
            bufferFill_ = framesLeft_;
    }
    // Record mode never restarts for a full store; only live preview does.
    if (!recordMode_)
        OverflowControl();
    storeHalted_ = (static_cast<uint32_t>(status) & CAPTURE_STATUS_HALTED) != 0;
    // A halted store sets the draining bit and a running store clears it. Both keep the signal bit
    // set.
    if (storeHalted_)
        thread_->SetState(0, GRAB_STATE_SIGNAL | GRAB_STATE_DRAINING);
    else
        thread_->SetState(GRAB_STATE_DRAINING, GRAB_STATE_SIGNAL);
}

void GrabThread::OverflowControl()
{
    const int32_t fill = GetBufferFill();
    // Below 5 stored frames the store counts as keeping up, and the run of high fills resets.
    if (fill < 5) {
        overflowCounter_ = 0;
        return;
    }
    overflowCounter_++;
    // A fill above 30 restarts at once. A fill of 5 to 30 restarts after more than 30 such blocks
    // in a row. The next step restarts the capture with one more skipped frame, e.g. skip 4 to 5
    // at 60 Hz gives 10 fps.
    if (fill > 30 || overflowCounter_ > 30) {
        restartCount_++;
        Trace(50);
        TRVAPI_Capture_Stop(handle_.load());
        capturing_ = false;
    }
}

void GrabThread::MakeBlack(FrameDescriptor* f, uint32_t kind)
{
    const std::size_t pixels = static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height) * 3;
    // Without a separate 24-bit buffer the clear is capped at blockSize + 16 bytes. E.g. 640x480
    // needs 921600 bytes, but a block of 600000 limits it to 600016.
    const std::size_t room = f->HasSeparate24() ? pixels : static_cast<std::size_t>(f->blockSize) + 16;
    std::memset(f->Pixels8(), 0, pixels < room ? pixels : room);
    f->flags = kind;
    // Status frames are always 8-bit RGB, whatever pixelFormat the buffers were laid out for.
    f->bitsPerPixel = 24;
    f->colorSpace = COLOR_SPACE_RGB;
}

void GrabThread::PushStatusFrame(uint32_t kind)
{
    if (FrameDescriptor* f = GetFreeFrame(true, 50)) {
        // The signal bit falls before the frame leaves, and signal_ falls even when no frame was
        // free.
        thread_->SetState(GRAB_STATE_SIGNAL, 0);
        MakeBlack(f, kind);
        PassOn(f);
    }
    signal_ = false;
}

void GrabThread::FreeFrame(FrameDescriptor* frame)
{
    // The byte and frame counts drop with each deleted frame, so the budget test in GetFreeFrame
    // stays in step.
    allocatedBytes_ -= frame->allocatedBytes;
    framesInExistence_--;
    delete frame;
}

FrameDescriptor* GrabThread::GetFreeFrame(bool wait, int timeoutMs)
{
    // The budget is read on each call, so the callback may change it at any time.
    const int64_t budget = budgetCallback_ ? budgetCallback_() : kDefaultBudget;
    FrameDescriptor* frame = nullptr;
    // A frame already waiting is taken first. Otherwise only a caller that asks to wait waits, up
    // to timeoutMs.
    if (freeQueue_.Count() > 0)
        frame = freeQueue_.PopWait();
    else if (wait)
        frame = freeQueue_.Pop(timeoutMs);
    if (!frame) {
        // A new frame has no rawBlock, so it is always laid out below.
        if (allocatedBytes_ < budget) {
            frame = new FrameDescriptor;
            framesInExistence_++;
        } else {
            // Over budget: a frame must come home. Waiting in slices keeps a
            // stopping or pausing worker from hanging on a ring that no longer
            // turns (its consumer may be the very thread that pauses it).
            while (!(frame = freeQueue_.Pop(50)))
                if (thread_->Terminated() || thread_->PauseRequested())
                    return nullptr;
        }
    } else if (freeQueue_.Count() > 0 && (framesInExistence_ > 5 || allocatedBytes_ > budget - budget / 4)) {
        if (FrameDescriptor* extra = freeQueue_.Pop(0))
            FreeFrame(extra);
    }
    // Buffers are laid out per pixel format too, so a format change with
    // equal sizes still gets new ones.
    if (frame->width != width_ || frame->height != height_ || frame->blockSize != blockSize_ || !frame->rawBlock ||
        frame->pixelFormat != pixelFormat_) {
        // The old buffers leave the byte count before the new layout adds its own size.
        allocatedBytes_ -= frame->allocatedBytes;
        try {
            frame->AllocateBuffers(width_, height_, blockSize_, pixelFormat_);
        } catch (...) {
            // The frame is deleted rather than returned, and the exception goes on to the caller.
            FreeFrame(frame);
            throw;
        }
        allocatedBytes_ += frame->allocatedBytes;
    }
    frame->pixelFormat = pixelFormat_;
    // Each frame leaves with no flags, so the caller's flags are its only ones.
    frame->flags = 0;
    return frame;
}

}  // namespace trv
