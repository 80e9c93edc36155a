#pragma once
#include "console/about/AboutText.h"
#include "console/compareresults/CompareResults.h"
#include "console/edid/EdidSource.h"
#include "console/eventlog/EventLogEngine.h"
#include "console/linkstatus/LinkStatusSources.h"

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

}  // namespace trv::console
