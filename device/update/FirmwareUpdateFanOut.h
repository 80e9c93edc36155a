#pragma once
#include <vector>

namespace trv::dev {

class UpdatableCard;

// Updates every card of one API card in parallel: each card's own update
// thread starts the firmware updater for it, and the caller waits for all of
// them with one overall limit. The owner (the API card) calls it under its
// mutex.
//
// A time-out stops the updaters still running (SIGTERM, and SIGKILL when one
// is still there after a grace time). The cards stay claimed until their
// threads have reported that the updater is gone: until then the update stays
// pending and the device counts as busy (Busy); then the pending update is
// ended and its claims released.
class FirmwareUpdateFanOut {
public:
    static constexpr int kDefaultLimitMs = 1200000;

    FirmwareUpdateFanOut() = default;
    ~FirmwareUpdateFanOut();
    FirmwareUpdateFanOut(const FirmwareUpdateFanOut&) = delete;
    FirmwareUpdateFanOut& operator=(const FirmwareUpdateFanOut&) = delete;

    // 0 when every card's updater succeeded; -8 while an earlier update is
    // still running or a card is held elsewhere; -53 on time-out; else the
    // first failing card's code.
    int Run(const std::vector<UpdatableCard*>& cards, const char* packagePath);

    // True while a timed-out update's card threads have not all finished.
    bool Busy();

    // The overall limit of the next updates (tests shorten it).
    void SetLimitMs(int milliseconds) { limitMs_ = milliseconds; }
    int LimitMs() const { return limitMs_; }
    // How long a stopped updater may take to end before it is killed.
    static constexpr int kDefaultStopGraceMs = 2000;
    void SetStopGraceMs(int milliseconds) { stopGraceMs_ = milliseconds; }

private:
    static constexpr int kKillWaitMs = 2000;
    void StopUpdaters();

    int limitMs_ = kDefaultLimitMs;
    int stopGraceMs_ = kDefaultStopGraceMs;
    std::vector<UpdatableCard*> pending_;
    std::vector<bool> reported_;
};

}  // namespace trv::dev
