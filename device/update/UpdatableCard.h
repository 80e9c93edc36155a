#pragma once
#include "device/core/AsyncProcessThread.h"
#include "platform/sync/AutoResetEvent.h"

namespace trv::dev {

// One card's share of a firmware update, as the fan-out drives it: claim the
// card, start its updater on the card's own update thread, wait for the
// thread's done event, read the result, end the update.
class UpdatableCard {
public:
    virtual ~UpdatableCard() = default;
    // 0, or the code of a claim that failed (-8: held elsewhere).
    virtual int ClaimForUpdate() = 0;
    virtual void StartFirmwareUpdate(const char* path) = 0;
    virtual int EndFirmwareUpdate() = 0;
    // Signalled when the update thread has run; the result is in UpdateRequest().
    virtual trv::AutoResetEvent& UpdateDoneEvent() = 0;
    virtual const AsyncRequest& UpdateRequest() = 0;
    // Sends sig to the card's running updater program; false when none runs.
    virtual bool SignalFirmwareUpdater(int) { return false; }
};

}  // namespace trv::dev
