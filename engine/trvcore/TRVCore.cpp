#include "engine/trvcore/TRVCore.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/GuiDispatcher.h"
#include "engine/core/ScopedPause.h"
#include "engine/core/UiPrompts.h"
#include "engine/audio/AudioGrabThread.h"
#include "engine/audio/AudioSaverThread.h"
#include "engine/compare/CompareThread.h"
#include "engine/events/EventGrabThread.h"
#include "engine/display/ConversionThread.h"
#include "engine/display/DisplayThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/save/SaverThread.h"
#include "engine/trvcore/TRVAPI32LIB.h"
#include "trv_version.h"

namespace trv {

TRVCore::TRVCore(GuiDispatcher* gui, UiPrompts* prompts)
    : gui_(gui ? gui : CurrentGuiDispatcher()),
      prompts_(prompts),
      alive_(std::make_shared<TRVCore*>(this)),
      eventPool_(static_cast<int32_t>(sizeof(LinkEventRecord)))
{
    if (!gui_)
        throw std::logic_error("The engine needs a GUI dispatcher");
    consoleVersion_[0] = TRV_VERSION_MAJOR;
    consoleVersion_[1] = TRV_VERSION_MINOR;
    consoleVersion_[2] = TRV_VERSION_PATCH;
}

TRVCore::~TRVCore()
{
    destroying_ = true;
    alive_.reset();  // messages still queued are dropped from here on
    // The init thread ends its steps at once now; its exit callback sets init
    // finished in this (GUI) thread, so wait serving it.
    Serve([this] { return initFinished_.load(); });
    handlers_.clear();
    StopWorkers();
    const bool libraryAbandoned = LibraryAbandoned();
    DestroyWorkers();
    {
        std::lock_guard<std::mutex> guard(eventLock_);
        events_.clear();
    }
    selectedDevice_ = nullptr;
    selectedInput_ = nullptr;
    devices_.clear();
    {
        std::lock_guard<std::mutex> guard(snapshotLock_);
        snapshots_.clear();
    }
    if (libraryAbandoned)
        KeepUntilExit(std::move(api_));
    api_.reset();
}

void TRVCore::Serve(const std::function<bool()>& done)
{
    if (gui_->isGuiThread()) {
        gui_->ServeUntil(done);
        return;
    }
    while (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

namespace {

template <class Ring>
bool HasAbandoned(const Ring& ring)
{
    return std::any_of(ring.begin(), ring.end(), [](const auto* stage) { return stage && stage->Abandoned(); });
}

}  // namespace

bool TRVCore::WorkersAbandoned() const
{
    return HasAbandoned(VideoRing()) || HasAbandoned(AudioRing()) || (eventGrab_ && eventGrab_->Abandoned());
}

// A worker given up on inside a library call (a register read that takes
// too long) stops for good at the end of its step once the call returns:
// that is waited for, for its stop time-out. One still inside then keeps the
// library, which must not go under it.
bool TRVCore::LibraryAbandoned()
{
    // The workers that call the device library from their steps.
    const std::array<Worker*, 3> callers = {grab_.get(), audioGrab_.get(), eventGrab_.get()};
    bool inUse = false;
    for (Worker* w : callers) {
        if (!w || !w->Abandoned())
            continue;
        GenericThread* thread = w->Thread();
        const auto end = std::chrono::steady_clock::now() + thread->Timeouts().stop;
        Serve([thread, end] { return thread->Parked() || std::chrono::steady_clock::now() >= end; });
        inUse = inUse || !thread->Parked();
    }
    return inUse;
}

void TRVCore::ReleaseDeviceLibrary()
{
    if (LibraryAbandoned())
        KeepUntilExit(std::move(api_));
    api_.reset();
}

// Every frame and block comes home to its grab worker's free queue before
// that worker frees them. A ring with a worker given up on is kept whole
// instead: its items pass through every stage, and the head would free them
// under that worker.
void TRVCore::DestroyWorkers()
{
    if (HasAbandoned(VideoRing())) {
        KeepUntilExit(std::move(conversion_));
        KeepUntilExit(std::move(compare_));
        KeepUntilExit(std::move(display_));
        KeepUntilExit(std::move(saver_));
        KeepUntilExit(std::move(grab_));
    }
    RingStage<FrameDescriptor>::BringHome(VideoRing());
    conversion_.reset();
    compare_.reset();
    display_.reset();
    saver_.reset();
    grab_.reset();
    if (HasAbandoned(AudioRing())) {
        KeepUntilExit(std::move(audioSaver_));
        KeepUntilExit(std::move(audioGrab_));
    }
    RingStage<AudioBlockDescriptor>::BringHome(AudioRing());
    audioSaver_.reset();
    audioGrab_.reset();
    if (eventGrab_ && eventGrab_->Abandoned())
        KeepUntilExit(std::move(eventGrab_));
    eventGrab_.reset();
}

void TRVCore::StartWorkers(std::function<void()> displayCallback)
{
    displayCallback_ = std::move(displayCallback);
    if (grab_)
        grab_->Start();
    if (conversion_)
        conversion_->Start();
    if (compare_)
        compare_->Start();
    if (saver_)
        saver_->Start();
    if (display_)
        display_->Start(displayCallback_);
    if (audioGrab_)
        audioGrab_->Start();
    if (audioSaver_)
        audioSaver_->Start();
    if (eventGrab_)
        eventGrab_->Start();
    workersStarted_ = true;
}

void TRVCore::StopWorkers()
{
    if (!workersStarted_)
        return;
    // Each is waited for a bounded time; one whose step does not return is
    // given up on (kept, see DestroyWorkers), so the console still ends.
    if (grab_)
        grab_->StopThreadWithin();
    if (conversion_ && conversion_->StopThreadWithin())
        conversion_->Stop();
    if (compare_)
        compare_->StopThreadWithin();
    if (saver_)
        saver_->StopThreadWithin();
    if (display_ && display_->StopThreadWithin())
        display_->Stop();
    if (audioGrab_)
        audioGrab_->StopThreadWithin();
    if (audioSaver_)
        audioSaver_->StopThreadWithin();
    if (eventGrab_)
        eventGrab_->StopThreadWithin();
    workersStarted_ = false;
}

int TRVCore::GetDeviceCount() const
{
    return static_cast<int>(devices_.size());
}

const DeviceDescriptor* TRVCore::GetDevice(int i) const
{
    if (i < 0 || i >= GetDeviceCount())
        return nullptr;
    return devices_[static_cast<std::size_t>(i)].get();
}

int TRVCore::SelectInput(int deviceIndex, int inputIndex)
{
    int result = 0;
    selectedDevice_ = nullptr;
    selectedInput_ = nullptr;
    if (deviceIndex < 0 || deviceIndex >= GetDeviceCount()) {
        result = -1;
    } else {
        DeviceDescriptor* device = devices_[static_cast<std::size_t>(deviceIndex)].get();
        if (inputIndex >= 0 && inputIndex < device->InputCount()) {
            selectedDevice_ = device;
            selectedInput_ = &device->inputs[static_cast<std::size_t>(inputIndex)];
        } else {
            result = -2;
        }
    }
    BindGrabWorkers();
    return result;
}

void TRVCore::BindGrabWorkers()
{
    const DeviceDescriptor* d = selectedDevice_;
    const InputDescriptor* in = selectedInput_;
    if (grab_) {
        if (d && in)
            grab_->BindSource(d->index, in->index, in->videoSource);
        else
            grab_->BindSource(-1, -1, -1);
    }
    if (audioGrab_) {
        if (d && in && in->audioSource >= 0)
            audioGrab_->BindSource(d->index, in->index, in->audioSource);
        else
            audioGrab_->BindSource(-1, -1, -1);
    }
    if (eventGrab_) {
        if (d && in && in->eventSource >= 0)
            eventGrab_->BindSource(d->index, in->index, in->eventSource);
        else
            eventGrab_->BindSource(-1, -1, -1);
    }
}

void TRVCore::CloseDevice()
{
    if (IsRecording())
        StopRecording();
    if (comparing_)
        StopCompare();
    selectedDevice_ = nullptr;
    selectedInput_ = nullptr;
    BindGrabWorkers();
}

namespace {

uint8_t Byte(int value, int shift)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift);
}

}  // namespace

void TRVCore::GetConsoleVersion(uint8_t& major, uint8_t& minor, uint8_t& release) const
{
    major = Byte(consoleVersion_[0], 0);
    minor = Byte(consoleVersion_[1], 0);
    release = Byte(consoleVersion_[2], 0);
}

void TRVCore::GetApiVersion(uint8_t& major, uint8_t& minor, uint8_t& build) const
{
    major = Byte(apiVersion_[0], 0);
    minor = Byte(apiVersion_[1], 0);
    build = Byte(apiVersion_[2], 0);
}

void TRVCore::GetFpgaVersion(uint8_t& a, uint8_t& b, uint8_t& c) const
{
    const int v = selectedDevice_ ? selectedDevice_->fpgaVersion : -1;
    a = Byte(v, 0);
    b = Byte(v, 8);
    c = Byte(v, 16);
}

void TRVCore::GetFirmwareVersion(uint8_t& a, uint8_t& b, uint8_t& c) const
{
    const int v = selectedDevice_ ? selectedDevice_->firmwareVersion : -1;
    a = Byte(v, 0);
    b = Byte(v, 8);
    c = Byte(v, 16);
}

void TRVCore::SetCrop(int32_t left, int32_t top, int32_t width, int32_t height)
{
    if (grab_)
        grab_->SetCrop(left, top, width, height);
}

void TRVCore::DisableCrop()
{
    if (grab_)
        grab_->DisableCrop();
}

void TRVCore::StartRecording(bool videoOn, int32_t formatCode, int32_t rateIndex, int32_t frameLimit,
                             const std::string& prefix, const std::string& suffix, bool audioOn,
                             const std::string& audioFileName)
{
    if (IsRecording())
        return;
    if (audioOn && audioGrab_ && audioSaver_) {
        audioSaver_->SetFile(audioFileName);
        audioGrab_->StartRecording();
        audioRecording_ = true;
    }
    if (videoOn && grab_) {
        grab_->DisableCapture();
        if (conversion_)
            conversion_->Flush();
        if (display_)
            display_->Flush();
        if (saver_)
            saver_->Flush();
        grab_->StartRecordMode(rateIndex, frameLimit);
        if (saver_) {
            saver_->SetFormat(formatCode);
            saver_->SetPrefix(prefix);
            saver_->SetSuffix(suffix);
        }
        grab_->EnableCapture();
        videoRecording_ = true;
    }
}

void TRVCore::StopRecording()
{
    if (!IsRecording())
        return;
    stopping_ = true;
    // The audio capture stops first, as the video drain may take a while; its
    // file is finished below, so the recording counts as over only once that
    // file is closed.
    uint64_t audioBlocks = 0;
    if (audioRecording_) {
        audioGrab_->StopRecording();
        audioBlocks = audioGrab_->RecordBlocksSent();
    }
    if (videoRecording_ && grab_) {
        // The frames the card captured before the stop are read out of its
        // store and saved; only then does the capture stop.
        grab_->DrainRecordCapture();
        Serve([this] {
            GenericThread* thread = grab_->Thread();
            return !workersStarted_ || !thread || thread->Finished() || grab_->RecordCaptureEnded();
        });
        // The waits serve the GUI: a stop entered meanwhile (the tab's report
        // that the record capture ended, closing the device) runs to its end
        // and leaves nothing for this one to do.
        if (videoRecording_) {
            grab_->DisableCapture();
            DrainRecordFrames();
        }
        if (videoRecording_) {
            grab_->StopRecordMode();
            grab_->EnableCapture();
        }
    }
    videoRecording_ = false;
    // A stop entered meanwhile has finished the file already.
    if (audioRecording_) {
        FinishAudioFile(audioBlocks);
        audioRecording_ = false;
    }
    stopping_ = false;
}

// The audio grab worker sends no record block after its stop: once the saver
// is done with as many as were sent, the file holds them all and is closed
// here. The grab worker's end mark would close it too, but that worker may
// be waiting for this very thread (a state report that ended the recording).
void TRVCore::FinishAudioFile(uint64_t recordBlocks)
{
    if (workersStarted_)
        Serve([this, recordBlocks] {
            GenericThread* saver = audioSaver_->Thread();
            return !saver || saver->Finished() || audioSaver_->RecordBlocksDone() >= recordBlocks;
        });
    audioSaver_->CloseFile();
}

namespace {

// True when the worker has no frame in hand and none queued. Conversion and
// compare pass each frame on within the step that took it, so between two
// steps their queue says it all. A worker that does not run counts as dry.
bool StageDrained(GenericThread* thread, FrameQueue* queue)
{
    if (!thread || thread->Finished())
        return true;
    ScopedPause pause(*thread);
    return queue->Count() == 0;
}

}  // namespace

// With capture disabled no further frame is flagged for recording. Those on
// their way round the ring must be on disk before the recording counts as
// stopped: the conversion and compare workers run dry first, the display
// worker's queue goes straight on to the save worker, and then the save
// worker has taken every frame the grab worker delivered for recording.
void TRVCore::DrainRecordFrames()
{
    const uint64_t delivered = grab_->RecordFramesDelivered();
    const bool running = workersStarted_;
    if (running && conversion_)
        Serve([this] { return StageDrained(conversion_->Thread(), conversion_->InputQueue()); });
    if (running && compare_)
        Serve([this] { return StageDrained(compare_->Thread(), compare_->InputQueue()); });
    if (display_)
        display_->Flush();
    if (running && saver_)
        Serve([this, delivered] {
            GenericThread* thread = saver_->Thread();
            return !thread || thread->Finished() || saver_->RecordFramesDone() >= delivered;
        });
}

std::unique_ptr<SnapshotDescriptor> TRVCore::NewSnapshot()
{
    std::lock_guard<std::mutex> guard(snapshotLock_);
    if (snapshots_.size() > static_cast<std::size_t>(kMaxSnapshots - 1))
        return nullptr;
    return std::make_unique<SnapshotDescriptor>();
}

int TRVCore::AddSnapshot(std::unique_ptr<SnapshotDescriptor> snapshot)
{
    if (!snapshot)
        return -1;
    std::lock_guard<std::mutex> guard(snapshotLock_);
    if (snapshots_.size() >= static_cast<std::size_t>(kMaxSnapshots))
        return -1;
    snapshots_.push_back(std::move(snapshot));
    return static_cast<int>(snapshots_.size()) - 1;
}

int TRVCore::GetSnapshotCount() const
{
    std::lock_guard<std::mutex> guard(snapshotLock_);
    return static_cast<int>(snapshots_.size());
}

SnapshotDescriptor* TRVCore::GetSnapshot(int i) const
{
    std::lock_guard<std::mutex> guard(snapshotLock_);
    if (i < 0 || i >= static_cast<int>(snapshots_.size()))
        return nullptr;
    return snapshots_[static_cast<std::size_t>(i)].get();
}

void TRVCore::DeleteSnapshot(int i)
{
    std::unique_ptr<SnapshotDescriptor> gone;
    std::lock_guard<std::mutex> guard(snapshotLock_);
    if (i < 0 || i >= static_cast<int>(snapshots_.size()))
        return;
    gone = std::move(snapshots_[static_cast<std::size_t>(i)]);
    snapshots_.erase(snapshots_.begin() + i);
}

std::string TRVCore::GetSnapshotNames(const std::string& prefix, const std::string& suffix) const
{
    std::lock_guard<std::mutex> guard(snapshotLock_);
    std::string names;
    for (const auto& s : snapshots_)
        names += prefix + s->name + suffix + "\r\n";
    return names;
}

LinkEventRecord* TRVCore::AllocEvent()
{
    std::lock_guard<std::mutex> guard(eventLock_);
    return static_cast<LinkEventRecord*>(eventPool_.Alloc());
}

void TRVCore::AddEvent(LinkEventRecord* event)
{
    if (!event)
        return;
    std::lock_guard<std::mutex> guard(eventLock_);
    events_.push_back(event);
}

void TRVCore::FreeEvent(LinkEventRecord* event)
{
    std::lock_guard<std::mutex> guard(eventLock_);
    auto it = std::find(events_.begin(), events_.end(), event);
    if (it != events_.end())
        events_.erase(it);
    eventPool_.Free(event);
}

void TRVCore::ClearEvents()
{
    std::lock_guard<std::mutex> guard(eventLock_);
    events_.clear();
    eventPool_.Reset();
}

int TRVCore::GetEventCount() const
{
    std::lock_guard<std::mutex> guard(eventLock_);
    return static_cast<int>(events_.size());
}

LinkEventRecord TRVCore::GetEvent(int i) const
{
    std::lock_guard<std::mutex> guard(eventLock_);
    if (i < 0 || i >= static_cast<int>(events_.size()))
        return LinkEventRecord{};
    return *events_[static_cast<std::size_t>(i)];
}

bool TRVCore::AppendEvent(const LinkEventRecord& event)
{
    std::lock_guard<std::mutex> guard(eventLock_);
    void* block = eventPool_.Alloc();
    if (!block)
        return false;
    try {
        events_.push_back(new (block) LinkEventRecord(event));
    } catch (const std::bad_alloc&) {
        eventPool_.Free(block);
        return false;
    }
    return true;
}

void TRVCore::RegisterMessageHandler(int32_t messageId, MessageCallback callback, void* data)
{
    handlers_.push_back(
        MsgHandlerDescriptor{"WM_USER_" + std::to_string(messageId), messageId, std::move(callback), data});
}

void TRVCore::ApplicationMessage(const AppMessage& message, bool& handled)
{
    handled = false;
    for (const MsgHandlerDescriptor& h : handlers_) {
        if (h.messageId == static_cast<int32_t>(message.message)) {
            h.callback(h.data, message, handled);
            return;
        }
    }
}

void TRVCore::PostAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::weak_ptr<TRVCore*> alive = alive_;
    gui_->post([alive, message, wParam, lParam] {
        // Checked in the GUI thread, where the engine is destroyed.
        if (std::shared_ptr<TRVCore*> core = alive.lock()) {
            bool handled = false;
            (*core)->ApplicationMessage(AppMessage{message, wParam, lParam}, handled);
        }
    });
}

}  // namespace trv
