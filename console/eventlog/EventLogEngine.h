#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "console/eventlog/CaptureIdentity.h"
#include "engine/records/LinkEventRecord.h"

namespace trv::console {

// The device the engine has selected, as far as the event log records it.
struct SelectedDevice {
    uint8_t deviceType = 0;  // card type of the device enumeration
    std::array<uint8_t, 20> serial{};
};

// The notification slots of the event grab worker, in the worker's order.
enum class EventGrabSlot { CaptureStarted, CaptureStartFailed, CaptureStopped, SourceOpened, SourceReleased };
// An empty notification is not called.
using EventGrabNotification = std::function<void()>;

// What the event-log window uses of the capture engine. Everything is called
// in the GUI thread. The event list is shared with the event grab worker:
// each list call takes the engine's event lock for that one call.
class EventLogEngine {
public:
    virtual ~EventLogEngine() = default;

    virtual int GetEventCount() = 0;
    // A copy of event i; an index outside the list gives an all-zero record.
    virtual LinkEventRecord GetEvent(int index) = 0;
    // Empties the list and frees every record; records obtained before are gone.
    virtual void ClearEvents() = 0;
    // A record from the engine's pool, not cleared and not yet in the list.
    virtual LinkEventRecord* AllocEvent() = 0;
    virtual void AddEvent(LinkEventRecord* record) = 0;
    // Takes the record out of the list (when it is there) and frees it.
    virtual void FreeEvent(LinkEventRecord* record) = 0;

    virtual Version3 GetConsoleVersion() = 0;
    virtual Version3 GetApiVersion() = 0;
    // Of the selected device; 255.255.255 without one.
    virtual Version3 GetFpgaVersion() = 0;
    virtual Version3 GetFirmwareVersion() = 0;
    virtual std::optional<SelectedDevice> GetSelectedDevice() = 0;

    // The event grab worker; the calls below need it to exist.
    virtual bool HasEventGrabber() = 0;
    // Sets or clears the worker's capture request; the worker answers with
    // the started, start-failed or stopped notification after its next step.
    virtual void StartCapture() = 0;
    virtual void StopCapture() = 0;
    // How often the card's event FIFO overflowed, losing events, since the
    // last start was asked for.
    virtual int GetEventOverflows() = 0;
    // The first four run in the GUI thread after the worker's step; source
    // released runs in the thread that rebinds the event source.
    virtual void SetEventGrabNotification(EventGrabSlot slot, EventGrabNotification notification) = 0;
};

}  // namespace trv::console
