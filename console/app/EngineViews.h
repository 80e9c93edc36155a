#pragma once
#include "console/about/AboutText.h"
#include "console/compareresults/CompareResults.h"
#include "console/edid/EdidSource.h"
#include "console/eventlog/EventLogEngine.h"
#include "console/linkstatus/LinkStatusSources.h"
#include "console/loader/ImagingLender.h"
#include "console/mainform/CompareEngine.h"
#include "console/mainform/ControlEngine.h"
#include "console/mainform/CropEngine.h"
#include "console/mainform/LvdsEngine.h"
#include "console/mainform/RecordingEngine.h"
#include "console/preferences/SettingsSink.h"
#include "console/video/PreviewEngine.h"

namespace trv {
class TRVCore;
}

namespace trv::console {

// The event-log window's view of the engine: its event list, versions,
// selected device and event grab worker.
class EngineEventLog final : public EventLogEngine {
public:
    explicit EngineEventLog(TRVCore* core) : core_(core) {}
    // Clears the notifications it installed, so a worker that still releases
    // its source never calls into a window that is gone.
    ~EngineEventLog() override;

    int GetEventCount() override;
    LinkEventRecord GetEvent(int index) override;
    void ClearEvents() override;
    LinkEventRecord* AllocEvent() override;
    void AddEvent(LinkEventRecord* record) override;
    void FreeEvent(LinkEventRecord* record) override;
    Version3 GetConsoleVersion() override;
    Version3 GetApiVersion() override;
    Version3 GetFpgaVersion() override;
    Version3 GetFirmwareVersion() override;
    std::optional<SelectedDevice> GetSelectedDevice() override;
    bool HasEventGrabber() override;
    void StartCapture() override;
    void StopCapture() override;
    int GetEventOverflows() override;
    void SetEventGrabNotification(EventGrabSlot slot, EventGrabNotification notification) override;

private:
    TRVCore* core_;
};

// The link-status and EDID windows' view of the engine: the handles its grab
// workers hold.
class EngineLinkStatus final : public LinkStatusSources, public EdidSource {
public:
    explicit EngineLinkStatus(TRVCore* core) : core_(core) {}

    bool GrabWorkersExist() const override;
    void* VideoSourceHandle() const override;
    void* AudioSourceHandle() const override;

private:
    TRVCore* core_;
};

// The about box's view of the engine: the device API's version and the
// devices the engine listed.
class EngineAbout final : public AboutInfoSource {
public:
    explicit EngineAbout(TRVCore* core) : core_(core) {}

    std::array<uint8_t, 3> ApiVersion() const override;
    std::optional<AboutDevice> GetDevice(int index) const override;

private:
    TRVCore* core_;
};

// The compare-results window's view of the engine: the grab worker's
// on-board CRC counters and the compare worker's pixel counters.
class EngineCompareResults final : public CompareResultsSource {
public:
    explicit EngineCompareResults(TRVCore* core) : core_(core) {}

    CompareSnapshot ReadCompareResults() const override;

private:
    TRVCore* core_;
};

// The control window's view of the engine and each of its tabs' views. A
// call two views share (the selected device, the grab worker's reports) is
// answered once here.
class EngineControls final : public ControlEngine,
                             public RecordingEngine,
                             public CompareEngine,
                             public LvdsEngine,
                             public CropEngine {
public:
    explicit EngineControls(TRVCore* core) : core_(core) {}

    // The control window.
    bool EngineReady() const override;
    bool WorkersStarted() const override;
    void StartWorkers(std::function<void()> firstDisplayStep) override;
    void Connect(const ControlConnections& connections) override;
    void Disconnect(const ControlConnections& connections) override;
    void RegisterMessageHandler(int32_t messageId, MessageCallback callback, void* data) override;
    void PostAppMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    GuiDispatcher* Gui() const override;
    int GetDeviceCount() const override;
    const DeviceDescriptor* GetDevice(int index) const override;
    int SelectInput(int deviceIndex, int inputIndex) override;
    const InputDescriptor* SelectedInput() const override;
    void CloseDevice() override;
    void EnableCapture() override;
    std::string GetFormatText() const override;
    int32_t BitsPerPixel() const override;
    int32_t ColorSpace() const override;
    std::string StopReason() const override;
    std::string AudioStopReason() const override;
    std::optional<BufferUse> ReadBufferUse() const override;
    bool SharedResourcesInUse() const override;
    void SetSharedResourcesInUse(bool inUse) override;
    void StartExportGather() override;

    // The record tab.
    bool IsRecording() const override;
    bool Stopping() const override;
    bool InputSelected() const override;
    void StartRecording(bool videoOn, int32_t formatCode, int32_t rateIndex, int32_t frameLimit,
                        const std::string& prefix, const std::string& suffix, bool audioOn,
                        const std::string& audioFileName) override;
    void StopRecording() override;
    void RequestSnapshot() override;
    double SourceFrameRate() const override;

    // The frame-compare tab.
    bool StartCompare(bool crcCompare, bool useReference, bool pixelCompare, bool highlight, bool saveErrorImages,
                      int snapshotIndex, uint16_t maskR, uint16_t maskG, uint16_t maskB) override;
    void StopCompare() override;
    std::string GetSnapshotNames(const std::string& prefix, const std::string& suffix) const override;
    const DeviceDescriptor* SelectedDevice() const override;

    // The LVDS and crop tabs.
    void* GrabSourceHandle() const override;
    void SetCrop(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void DisableCrop() override;

private:
    TRVCore* core_;
};

// The preferences' settings, as the grab and save workers read them.
class EngineSettings final : public SettingsSink {
public:
    explicit EngineSettings(TRVCore* core) : core_(core) {}

    void SetSettingSources(std::function<int()> jpegQuality, std::function<int()> pngLevel,
                           std::function<int64_t()> frameQueueBudget) override;

private:
    TRVCore* core_;
};

// The preview window's view of the engine, and the loan of the save worker's
// imaging binding to its image loader: the worker is paused here while the
// loader holds the binding.
class EnginePreview final : public PreviewEngine, public ImagingLender {
public:
    explicit EnginePreview(TRVCore* core) : core_(core) {}

    bool HasDisplay() const override;
    void SetPreviewClosures(PreviewClosures closures) override;
    bool AddDisplayListener(StateCallback callback, void* data, uint64_t mask) override;
    void RemoveDisplayListener(StateCallback callback, void* data) override;
    void SetRenderWindow(PreviewSurface* surface) override;
    void ReleasePreview() override;
    void SetPreviewSize(int32_t width, int32_t height) override;
    bool SharedResourcesInUse() const override;
    std::string GetSnapshotNames(const std::string& prefix, const std::string& suffix) const override;
    SnapshotDescriptor* GetSnapshot(int index) const override;
    void DeleteSnapshot(int index) override;
    SnapshotStore& Snapshots() override;
    ImagingLender* Imaging() override;
    void RequestSnapshot() override;
    bool SaveSnapshot(const SnapshotDescriptor& snapshot, int32_t code, const std::string& fileName) override;
    void SetCompareMode(int32_t mode) override;
    bool HasCaptureWorkers() const override;
    std::string FormatText() const override;
    std::string RateText() const override;
    bool RecordMode() const override;
    bool Capturing() const override;
    std::string SaverStatusText() const override;

    void Borrow(const std::function<void(KV_ImgSource&)>& use) override;

private:
    TRVCore* core_;
};

}  // namespace trv::console
