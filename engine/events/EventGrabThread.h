#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Worker.h"
#include "engine/records/EventStore.h"

namespace trv {

// Where a walk over event blocks stands: the time base that makes the
// capture's first event time 0 and grows by 0x40000 at each rollover, and the
// last time stamp given. After a restart of the capture (the card's FIFO was
// emptied) `resume` keeps the base: the first event then takes the base plus
// as many wraps as keep its time stamp from falling below the last one.
struct EventTimeBase {
    int64_t base = 0;
    bool set = false;
    bool resume = false;
    uint64_t last = 0;
};

// Splits one event block (n bytes) into records appended to the store. A
// header word of 0 ends the walk, and so does a header the card never sends
// (length below 4, or data past the n bytes read). Returns the events added.
int WalkEventBlock(const uint8_t* block, int32_t n, EventTimeBase& time, EventStore& store);

// The worker "Event Grab": opens the selected input's event-log source,
// starts and stops its capture on request and appends every event, time
// stamped on a continuous time base, to the engine's event list. It is on no
// ring: the events stay in that list.
class EventGrabThread : public Worker {
public:
    EventGrabThread(EventStore& store, GuiDispatcher* gui = nullptr, UiPrompts* prompts = nullptr);
    ~EventGrabThread() override;

    void BindSource(int32_t device, int32_t input, int32_t source);
    // A start asked for here begins a new capture: time stamps from 0 and no
    // overflow counted.
    void StartCapture() noexcept
    {
        overflows_ = 0;
        requested_ = true;
    }
    // Asks the step to stop the event capture; the source stays open.
    void StopCapture() noexcept { requested_ = false; }
    bool Capturing() const noexcept { return capturing_.load(); }
    // How often the card's event FIFO overflowed (and events were lost) since
    // the capture was asked to start; read by the event-log window.
    int32_t Overflows() const noexcept { return overflows_.load(); }

    // Set by the event-log window; the first four run in the GUI thread after
    // the step, source released at once with (this worker).
    std::function<void()> onCaptureStarted, onStartFailed, onCaptureStopped, onSourceOpened;
    std::function<void(EventGrabThread*)> onSourceReleased;

    bool Step();

private:
    void StartCaptureNow();
    bool UseAttempt();
    void ReadBlock();
    void After(const std::function<void()>& callback);

    EventStore& store_;
    std::atomic<void*> handle_{nullptr};
    std::vector<uint8_t> block_;
    int32_t device_ = -1, input_ = -1, source_ = -1;
    int32_t attemptsLeft_ = 5;
    int32_t blockSize_ = 0;
    EventTimeBase time_;
    std::atomic<bool> capturing_{false}, requested_{false};
    // A read failed: the next start goes on with the same capture.
    bool restart_ = false;
    bool overflowSeen_ = false;  // in the run since the last (re)start
    int32_t quietReads_ = 0;     // empty reads in a row
    std::atomic<int32_t> overflows_{0};
};

}  // namespace trv
