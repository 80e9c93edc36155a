#include "console/app/EngineViews.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>

#include "engine/audio/AudioGrabThread.h"
#include "engine/compare/CompareThread.h"
#include "engine/core/GenericThread.h"
#include "engine/core/ScopedPause.h"
#include "engine/display/DisplayThread.h"
#include "engine/events/EventGrabThread.h"
#include "engine/grab/GrabThread.h"
#include "engine/save/SaverThread.h"
#include "engine/trvcore/TRVCore.h"

namespace trv::console {
namespace {

// The engine's workers; none before the engine has made them, nor once the
// engine has given up on them (a step that never returned): the views leave
// such a worker alone, it cannot be paused.
template <class W>
W* Usable(W* worker)
{
    return worker && !worker->Abandoned() ? worker : nullptr;
}

GrabThread* GrabOf(const TRVCore* core)
{
    return core ? Usable(core->Grab()) : nullptr;
}

SaverThread* SaverOf(const TRVCore* core)
{
    return core ? Usable(core->Saver()) : nullptr;
}

DisplayThread* DisplayOf(const TRVCore* core)
{
    return core ? Usable(core->Display()) : nullptr;
}

CompareThread* CompareOf(const TRVCore* core)
{
    return core ? Usable(core->Compare()) : nullptr;
}

AudioGrabThread* AudioGrabOf(const TRVCore* core)
{
    return core ? Usable(core->AudioGrab()) : nullptr;
}

EventGrabThread* EventGrabOf(const TRVCore* core)
{
    return core ? Usable(core->EventGrab()) : nullptr;
}

// Runs each undo step even when one fails for a worker that cannot pause
// (that worker keeps its callback until it stops); the first failure is
// said on stderr.
void EachQuietly(std::initializer_list<std::function<void()>> steps) noexcept
{
    for (const auto& step : steps) {
        try {
            step();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {
        }
    }
}

}  // namespace

EngineEventLog::~EngineEventLog()
{
    if (EventGrabThread* grab = EventGrabOf(core_)) {
        grab->onCaptureStarted = nullptr;
        grab->onStartFailed = nullptr;
        grab->onCaptureStopped = nullptr;
        grab->onSourceOpened = nullptr;
        grab->onSourceReleased = nullptr;
    }
}

int EngineEventLog::GetEventCount()
{
    return core_->GetEventCount();
}

LinkEventRecord EngineEventLog::GetEvent(int index)
{
    return core_->GetEvent(index);
}

void EngineEventLog::ClearEvents()
{
    core_->ClearEvents();
}

LinkEventRecord* EngineEventLog::AllocEvent()
{
    return core_->AllocEvent();
}

void EngineEventLog::AddEvent(LinkEventRecord* record)
{
    core_->AddEvent(record);
}

void EngineEventLog::FreeEvent(LinkEventRecord* record)
{
    core_->FreeEvent(record);
}

Version3 EngineEventLog::GetConsoleVersion()
{
    Version3 v{};
    core_->GetConsoleVersion(v[0], v[1], v[2]);
    return v;
}

Version3 EngineEventLog::GetApiVersion()
{
    Version3 v{};
    core_->GetApiVersion(v[0], v[1], v[2]);
    return v;
}

Version3 EngineEventLog::GetFpgaVersion()
{
    Version3 v{};
    core_->GetFpgaVersion(v[0], v[1], v[2]);
    return v;
}

Version3 EngineEventLog::GetFirmwareVersion()
{
    Version3 v{};
    core_->GetFirmwareVersion(v[0], v[1], v[2]);
    return v;
}

std::optional<SelectedDevice> EngineEventLog::GetSelectedDevice()
{
    const DeviceDescriptor* device = core_->SelectedDevice();
    if (!device)
        return std::nullopt;
    SelectedDevice out;
    out.deviceType = static_cast<uint8_t>(device->deviceType);
    std::copy(std::begin(device->serialNumber), std::end(device->serialNumber), out.serial.begin());
    return out;
}

bool EngineEventLog::HasEventGrabber()
{
    return EventGrabOf(core_) != nullptr;
}

void EngineEventLog::StartCapture()
{
    if (EventGrabThread* grab = EventGrabOf(core_))
        grab->StartCapture();
}

void EngineEventLog::StopCapture()
{
    if (EventGrabThread* grab = EventGrabOf(core_))
        grab->StopCapture();
}

int EngineEventLog::GetEventOverflows()
{
    EventGrabThread* grab = EventGrabOf(core_);
    return grab ? grab->Overflows() : 0;
}

void EngineEventLog::SetEventGrabNotification(EventGrabSlot slot, EventGrabNotification notification)
{
    EventGrabThread* grab = EventGrabOf(core_);
    if (!grab)
        return;
    switch (slot) {
        case EventGrabSlot::CaptureStarted:
            grab->onCaptureStarted = std::move(notification);
            break;
        case EventGrabSlot::CaptureStartFailed:
            grab->onStartFailed = std::move(notification);
            break;
        case EventGrabSlot::CaptureStopped:
            grab->onCaptureStopped = std::move(notification);
            break;
        case EventGrabSlot::SourceOpened:
            grab->onSourceOpened = std::move(notification);
            break;
        case EventGrabSlot::SourceReleased:
            if (notification)
                grab->onSourceReleased = [n = std::move(notification)](EventGrabThread*) { n(); };
            else
                grab->onSourceReleased = nullptr;
            break;
    }
}

bool EngineLinkStatus::GrabWorkersExist() const
{
    return GrabOf(core_) && AudioGrabOf(core_);
}

void* EngineLinkStatus::VideoSourceHandle() const
{
    GrabThread* grab = GrabOf(core_);
    return grab ? grab->SourceHandle() : nullptr;
}

void* EngineLinkStatus::AudioSourceHandle() const
{
    AudioGrabThread* audio = AudioGrabOf(core_);
    return audio ? audio->SourceHandle() : nullptr;
}

std::array<uint8_t, 3> EngineAbout::ApiVersion() const
{
    std::array<uint8_t, 3> v{};
    core_->GetApiVersion(v[0], v[1], v[2]);
    return v;
}

std::optional<AboutDevice> EngineAbout::GetDevice(int index) const
{
    const DeviceDescriptor* device = core_->GetDevice(index);
    if (!device)
        return std::nullopt;
    AboutDevice out;
    out.name = device->deviceName;
    out.serial = device->serialNumber;
    out.cardCount = device->cardCount;
    out.firmwareVersion = device->firmwareVersion;
    out.fpgaVersion = device->fpgaVersion;
    for (const CardDescriptor& card : device->cards)
        out.cards.push_back({card.serialNumber, card.firmwareVersion, card.fpgaVersion});
    return out;
}

CompareSnapshot EngineCompareResults::ReadCompareResults() const
{
    CompareSnapshot out;
    if (const DeviceDescriptor* device = core_->SelectedDevice())
        out.selectedDeviceType = device->deviceType;
    if (GrabThread* grab = GrabOf(core_)) {
        CrcCounters c = grab->GetCrcCounters();
        out.crc = {c.failedRed, c.failedGreen, c.failedBlue, c.failedTotal, c.framesCounted};
        out.crcUnitSilent = grab->CrcUnitSilent();
    }
    if (CompareThread* compare = CompareOf(core_)) {
        CompareResults r = compare->Results();
        PixelCompareCounters& p = out.pixel;
        p.framesFailedRed = static_cast<uint32_t>(r.framesWithDifferences[0]);
        p.framesFailedGreen = static_cast<uint32_t>(r.framesWithDifferences[1]);
        p.framesFailedBlue = static_cast<uint32_t>(r.framesWithDifferences[2]);
        p.pixelsFailedRed = r.differingSamples[0];
        p.pixelsFailedGreen = r.differingSamples[1];
        p.pixelsFailedBlue = r.differingSamples[2];
        p.failingBitsRed = r.differingBits[0];
        p.failingBitsGreen = r.differingBits[1];
        p.failingBitsBlue = r.differingBits[2];
        p.framesFailedTotal = static_cast<uint32_t>(r.framesWithAnyDifference);
        p.framesCheckedTotal = static_cast<uint32_t>(r.framesCompared);
    }
    return out;
}

bool EngineControls::EngineReady() const
{
    return core_->EngineReady();
}

bool EngineControls::WorkersStarted() const
{
    return core_->WorkersStarted();
}

void EngineControls::StartWorkers(std::function<void()> firstDisplayStep)
{
    core_->StartWorkers(std::move(firstDisplayStep));
}

void EngineControls::Connect(const ControlConnections& c)
{
    if (GrabThread* grab = GrabOf(core_)) {
        grab->AddStateListener(c.video.callback, c.video.data, c.video.mask);
        grab->SetCountersCallback(c.compareResults);
    }
    if (AudioGrabThread* audio = AudioGrabOf(core_))
        audio->AddStateListener(c.audio.callback, c.audio.data, c.audio.mask);
    if (CompareThread* compare = CompareOf(core_)) {
        compare->SetResultsCallback(c.compareResults);
        compare->SetSizeMismatchCallback(c.compareSizeMismatch);
    }
    if (SaverThread* saver = SaverOf(core_)) {
        saver->SetGatherCallback(c.gather);
        saver->SetGatherEndCallback(c.gatherEnd);
    }
}

void EngineControls::Disconnect(const ControlConnections& c)
{
    GrabThread* grab = GrabOf(core_);
    CompareThread* compare = CompareOf(core_);
    AudioGrabThread* audio = AudioGrabOf(core_);
    SaverThread* saver = SaverOf(core_);
    EachQuietly({
        [&] {
            if (grab) {
                grab->RemoveStateListener(c.video.callback, c.video.data);
                grab->SetCountersCallback(nullptr);
            }
        },
        [&] {
            if (compare) {
                compare->SetResultsCallback(nullptr);
                compare->SetSizeMismatchCallback(nullptr);
            }
        },
        [&] {
            if (audio)
                audio->RemoveStateListener(c.audio.callback, c.audio.data);
        },
        [&] {
            if (saver) {
                saver->SetGatherEndCallback(nullptr);
                saver->SetGatherCallback(nullptr);
            }
        },
    });
}

void EngineControls::RegisterMessageHandler(int32_t messageId, MessageCallback callback, void* data)
{
    core_->RegisterMessageHandler(messageId, std::move(callback), data);
}

void EngineControls::PostAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    core_->PostAppMessage(message, wParam, lParam);
}

GuiDispatcher* EngineControls::Gui() const
{
    return core_->Gui();
}

int EngineControls::GetDeviceCount() const
{
    return core_->GetDeviceCount();
}

const DeviceDescriptor* EngineControls::GetDevice(int index) const
{
    return core_->GetDevice(index);
}

int EngineControls::SelectInput(int deviceIndex, int inputIndex)
{
    return core_->SelectInput(deviceIndex, inputIndex);
}

const InputDescriptor* EngineControls::SelectedInput() const
{
    return core_->SelectedInput();
}

void EngineControls::CloseDevice()
{
    core_->CloseDevice();
}

void EngineControls::EnableCapture()
{
    if (GrabThread* grab = GrabOf(core_))
        grab->EnableCapture();
}

std::string EngineControls::GetFormatText() const
{
    const GrabThread* grab = GrabOf(core_);
    return grab ? grab->GetFormatText() : std::string();
}

int32_t EngineControls::BitsPerPixel() const
{
    const GrabThread* grab = GrabOf(core_);
    return grab ? grab->BitsPerPixel() : 0;
}

int32_t EngineControls::ColorSpace() const
{
    const GrabThread* grab = GrabOf(core_);
    return grab ? grab->ColorSpace() : -1;
}

std::string EngineControls::StopReason() const
{
    const GrabThread* grab = GrabOf(core_);
    return grab ? grab->StopReason() : std::string();
}

std::string EngineControls::AudioStopReason() const
{
    const AudioGrabThread* audio = core_ ? core_->AudioGrab() : nullptr;
    return audio ? audio->StopReason() : std::string();
}

std::optional<BufferUse> EngineControls::ReadBufferUse() const
{
    const GrabThread* grab = core_->WorkersStarted() ? GrabOf(core_) : nullptr;
    if (!grab)
        return std::nullopt;
    return BufferUse{grab->GetBufferFill(), grab->GetBufferCapacity()};
}

bool EngineControls::SharedResourcesInUse() const
{
    return core_->sharedResourcesInUse.load();
}

void EngineControls::SetSharedResourcesInUse(bool inUse)
{
    core_->sharedResourcesInUse = inUse;
}

void EngineControls::StartExportGather()
{
    if (SaverThread* saver = SaverOf(core_))
        saver->StartExportGather();
}

bool EngineControls::IsRecording() const
{
    return core_->IsRecording();
}

bool EngineControls::Stopping() const
{
    return core_->Stopping();
}

bool EngineControls::InputSelected() const
{
    return core_->SelectedDevice() && core_->SelectedInput();
}

void EngineControls::StartRecording(bool videoOn, int32_t formatCode, int32_t rateIndex, int32_t frameLimit,
                                    const std::string& prefix, const std::string& suffix, bool audioOn,
                                    const std::string& audioFileName)
{
    core_->StartRecording(videoOn, formatCode, rateIndex, frameLimit, prefix, suffix, audioOn, audioFileName);
}

void EngineControls::StopRecording()
{
    core_->StopRecording();
}

void EngineControls::RequestSnapshot()
{
    if (SaverThread* saver = SaverOf(core_))
        saver->RequestSnapshot();
}

double EngineControls::SourceFrameRate() const
{
    const GrabThread* grab = GrabOf(core_);
    return grab ? grab->SourceFrameRate() : 0.0;
}

bool EngineControls::StartCompare(bool crcCompare, bool useReference, bool pixelCompare, bool highlight,
                                  bool saveErrorImages, int snapshotIndex, uint16_t maskR, uint16_t maskG,
                                  uint16_t maskB)
{
    return core_->StartCompare(crcCompare, useReference, pixelCompare, highlight, saveErrorImages, snapshotIndex, maskR,
                               maskG, maskB);
}

void EngineControls::StopCompare()
{
    core_->StopCompare();
}

std::string EngineControls::GetSnapshotNames(const std::string& prefix, const std::string& suffix) const
{
    return core_->GetSnapshotNames(prefix, suffix);
}

const DeviceDescriptor* EngineControls::SelectedDevice() const
{
    return core_->SelectedDevice();
}

void* EngineControls::GrabSourceHandle() const
{
    const GrabThread* grab = core_->WorkersStarted() ? GrabOf(core_) : nullptr;
    return grab ? grab->SourceHandle() : nullptr;
}

void EngineControls::SetCrop(int32_t left, int32_t top, int32_t width, int32_t height)
{
    core_->SetCrop(left, top, width, height);
}

void EngineControls::DisableCrop()
{
    core_->DisableCrop();
}

void EngineSettings::SetSettingSources(std::function<int()> jpegQuality, std::function<int()> pngLevel,
                                       std::function<int64_t()> frameQueueBudget)
{
    if (GrabThread* grab = GrabOf(core_))
        grab->SetBudgetCallback(std::move(frameQueueBudget));
    if (SaverThread* saver = SaverOf(core_)) {
        saver->SetJpegQualityCallback(std::move(jpegQuality));
        saver->SetPngLevelCallback(std::move(pngLevel));
    }
}

bool EnginePreview::HasDisplay() const
{
    return DisplayOf(core_) != nullptr;
}

void EnginePreview::SetPreviewClosures(PreviewClosures closures)
{
    DisplayThread* display = DisplayOf(core_);
    if (!display)
        return;
    display->SetRenderWindowClosure(std::move(closures.renderWindowRequest));
    display->SetSizeClosure(std::move(closures.size));
    if (SaverThread* saver = SaverOf(core_))
        saver->SetSnapshotAddedCallback(closures.snapshotAdded);
    if (CompareThread* compare = CompareOf(core_))
        compare->SetSnapshotCallback(closures.snapshotAdded);
}

bool EnginePreview::AddDisplayListener(StateCallback callback, void* data, uint64_t mask)
{
    DisplayThread* display = DisplayOf(core_);
    if (!display)
        return false;
    display->AddStateListener(callback, data, mask);
    return true;
}

void EnginePreview::RemoveDisplayListener(StateCallback callback, void* data)
{
    DisplayThread* display = DisplayOf(core_);
    if (GenericThread* thread = display ? display->Thread() : nullptr)
        thread->RemoveStateListener(callback, data);
}

void EnginePreview::SetRenderWindow(PreviewSurface* surface)
{
    if (DisplayThread* display = DisplayOf(core_))
        display->SetRenderWindow(surface);
}

void EnginePreview::ReleasePreview()
{
    if (DisplayThread* display = DisplayOf(core_)) {
        display->Graph().ReleaseAll();
        display->SetRenderWindow(nullptr);
    }
}

void EnginePreview::SetPreviewSize(int32_t width, int32_t height)
{
    if (DisplayThread* display = DisplayOf(core_))
        display->SetPreviewSize(width, height);
}

bool EnginePreview::SharedResourcesInUse() const
{
    return core_ && core_->sharedResourcesInUse.load();
}

std::string EnginePreview::GetSnapshotNames(const std::string& prefix, const std::string& suffix) const
{
    return core_ ? core_->GetSnapshotNames(prefix, suffix) : std::string();
}

SnapshotDescriptor* EnginePreview::GetSnapshot(int index) const
{
    return core_ ? core_->GetSnapshot(index) : nullptr;
}

void EnginePreview::DeleteSnapshot(int index)
{
    if (core_)
        core_->DeleteSnapshot(index);
}

SnapshotStore& EnginePreview::Snapshots()
{
    return *core_;
}

ImagingLender* EnginePreview::Imaging()
{
    return SaverOf(core_) ? this : nullptr;
}

void EnginePreview::Borrow(const std::function<void(KV_ImgSource&)>& use)
{
    SaverThread* saver = SaverOf(core_);
    if (!saver)
        return;
    std::optional<ScopedPause> pause;
    if (GenericThread* thread = saver->Thread())
        pause.emplace(*thread);
    use(saver->Imaging());
}

void EnginePreview::RequestSnapshot()
{
    if (SaverThread* saver = SaverOf(core_))
        saver->RequestSnapshot();
}

bool EnginePreview::SaveSnapshot(const SnapshotDescriptor& snapshot, int32_t code, const std::string& fileName)
{
    SaverThread* saver = SaverOf(core_);
    return saver && saver->SaveSnapshot(snapshot, code, fileName);
}

void EnginePreview::SetCompareMode(int32_t mode)
{
    if (CompareThread* compare = CompareOf(core_))
        compare->SetMode(mode);
}

bool EnginePreview::HasCaptureWorkers() const
{
    return GrabOf(core_) && SaverOf(core_);
}

std::string EnginePreview::FormatText() const
{
    const GrabThread* grab = GrabOf(core_);
    return grab ? grab->GetFormatText() : std::string();
}

std::string EnginePreview::RateText() const
{
    const GrabThread* grab = GrabOf(core_);
    return grab ? grab->GetRateText() : std::string();
}

bool EnginePreview::RecordMode() const
{
    const GrabThread* grab = GrabOf(core_);
    return grab && grab->RecordMode();
}

bool EnginePreview::Capturing() const
{
    const GrabThread* grab = GrabOf(core_);
    return grab && grab->Capturing();
}

std::string EnginePreview::SaverStatusText() const
{
    const SaverThread* saver = SaverOf(core_);
    return saver ? saver->GetStatusText() : std::string();
}

}  // namespace trv::console
