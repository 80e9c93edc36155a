#include "device/update/FirmwareUpdateFanOut.h"

#include <csignal>

#include "device/update/UpdatableCard.h"
#include "platform/sync/AutoResetEvent.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

void EndAll(const std::vector<UpdatableCard*>& cards)
{
    for (UpdatableCard* card : cards)
        card->EndFirmwareUpdate();
}

}  // namespace

// A pending update's threads end with their cards; nothing to wait for here.
FirmwareUpdateFanOut::~FirmwareUpdateFanOut() = default;

bool FirmwareUpdateFanOut::Busy()
{
    if (pending_.empty())
        return false;
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (!reported_[i] && pending_[i]->UpdateDoneEvent().wait(0) == trv::WaitResult::Signalled)
            reported_[i] = true;
    }
    for (bool done : reported_) {
        if (!done)
            return true;
    }
    // Every thread of the timed-out update has reported: end it now.
    EndAll(pending_);
    pending_.clear();
    reported_.clear();
    return false;
}

void FirmwareUpdateFanOut::StopUpdaters()
{
    // Waits for the threads not yet reported, at most ms in all.
    auto awaitReports = [this](int ms) {
        std::vector<trv::AutoResetEvent*> events;
        std::vector<size_t> at;
        for (size_t i = 0; i < pending_.size(); ++i)
            if (!reported_[i]) {
                events.push_back(&pending_[i]->UpdateDoneEvent());
                at.push_back(i);
            }
        std::vector<bool> seen;
        bool all = trv::WaitForAll(events, ms, &seen);
        for (size_t k = 0; k < at.size(); ++k)
            reported_[at[k]] = all || (k < seen.size() && seen[k]);
        return all;
    };
    for (int sig : {SIGTERM, SIGKILL}) {
        bool signalled = false;
        for (size_t i = 0; i < pending_.size(); ++i)
            if (!reported_[i])
                signalled = pending_[i]->SignalFirmwareUpdater(sig) || signalled;
        if (!signalled || awaitReports(sig == SIGTERM ? stopGraceMs_ : kKillWaitMs))
            return;
    }
}

int FirmwareUpdateFanOut::Run(const std::vector<UpdatableCard*>& cards, const char* packagePath)
{
    if (packagePath == nullptr)
        return ERR_INVALID_PARAMETER;
    // A new update never overlaps card threads of an earlier one that timed out.
    if (Busy())
        return ERR_DEVICE_ALREADY_OPEN;

    std::vector<trv::AutoResetEvent*> done;
    for (UpdatableCard* card : cards)
        done.push_back(&card->UpdateDoneEvent());

    for (UpdatableCard* card : cards) {
        int rc = card->ClaimForUpdate();
        if (rc < 0) {
            EndAll(cards);
            return rc;
        }
    }
    for (UpdatableCard* card : cards)
        card->StartFirmwareUpdate(packagePath);

    std::vector<bool> seen;
    if (!trv::WaitForAll(done, LimitMs(), &seen)) {
        // Stop what still runs; the cards stay claimed until every thread
        // has reported that its updater is gone.
        pending_ = cards;
        reported_ = seen;
        StopUpdaters();
        Busy();
        return ERR_FIRMWARE_UPDATE_TIMEOUT;
    }
    int result = 0;
    for (UpdatableCard* card : cards) {
        int rc = card->UpdateRequest().result;
        if (rc < 0 && result == 0)
            result = rc;
    }
    EndAll(cards);
    return result;
}

}  // namespace trv::dev
