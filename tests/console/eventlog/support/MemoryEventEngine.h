#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "console/eventlog/EventLogEngine.h"
#include "engine/core/MemoryPool.h"

namespace trv::console {

// The engine's event list in memory: records from a MemoryPool in a list
// under an event lock, plus a stand-in for the event grab worker whose steps
// the test runs. Append may be called from any thread, like the worker does.
class MemoryEventEngine final : public EventLogEngine {
public:
    MemoryEventEngine();
    ~MemoryEventEngine() override;

    int GetEventCount() override;
    LinkEventRecord GetEvent(int index) override;
    void ClearEvents() override;
    LinkEventRecord* AllocEvent() override;
    void AddEvent(LinkEventRecord* record) override;
    void FreeEvent(LinkEventRecord* record) override;

    Version3 GetConsoleVersion() override { return consoleVersion; }
    Version3 GetApiVersion() override { return apiVersion; }
    Version3 GetFpgaVersion() override { return device ? fpgaVersion : Version3{255, 255, 255}; }
    Version3 GetFirmwareVersion() override { return device ? firmwareVersion : Version3{255, 255, 255}; }
    std::optional<SelectedDevice> GetSelectedDevice() override { return device; }

    bool HasEventGrabber() override { return hasGrabber; }
    void StartCapture() override;
    void StopCapture() override;
    int GetEventOverflows() override { return overflows; }
    void SetEventGrabNotification(EventGrabSlot slot, EventGrabNotification notification) override;

    // Appends one event as the grab worker would.
    void Append(uint8_t code, const std::vector<uint8_t>& data, uint64_t timestamp);
    void Append(const LinkEventRecord& record);

    // The worker's next step: answers a pending start or stop request with
    // its notification. With startFails the start gives up.
    void Step();
    void OpenSource();
    void ReleaseSource();

    bool CaptureRequested() const;
    bool Capturing() const { return capturing_; }
    bool HasNotification(EventGrabSlot slot) const;
    int StartRequests() const { return startRequests_; }
    int StopRequests() const { return stopRequests_; }

    Version3 consoleVersion{2, 1, 0};
    Version3 apiVersion{2, 0, 9};
    Version3 fpgaVersion{1, 4, 7};
    Version3 firmwareVersion{3, 2, 1};
    std::optional<SelectedDevice> device;
    bool hasGrabber = true;
    bool startFails = false;
    int overflows = 0;  // what the worker reports of the card's FIFO

private:
    void Notify(EventGrabSlot slot);

    MemoryPool pool_;
    mutable std::mutex eventLock_;
    std::vector<LinkEventRecord*> events_;
    std::array<EventGrabNotification, 5> notifications_;
    mutable std::mutex requestLock_;
    bool requested_ = false;
    bool capturing_ = false;
    int startRequests_ = 0;
    int stopRequests_ = 0;
};

// A record with the given data bytes; byte 0 is their count unless given.
LinkEventRecord MakeRecord(uint8_t code, const std::vector<uint8_t>& data, uint64_t timestamp = 0,
                           std::optional<uint8_t> dataLength = std::nullopt);

}  // namespace trv::console
