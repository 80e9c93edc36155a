#include "device/update/FirmwareUpdateFanOut.h"

#include "device/physical/PhysicalDevice_TRV.h"
#include "platform/sync/AutoResetEvent.h"
#include "trvapi32_errors.h"

namespace {

void EndAll(const std::vector<PhysicalDevice_TRV*>& cards)
{
    for (PhysicalDevice_TRV* card : cards)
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

int FirmwareUpdateFanOut::Run(const std::vector<PhysicalDevice_TRV*>& cards, const char* packagePath)
{
    if (packagePath == nullptr)
        return ERR_INVALID_PARAMETER;
    // A new update never overlaps card threads of an earlier one that timed out.
    if (Busy())
        return ERR_DEVICE_ALREADY_OPEN;

    std::vector<trv::AutoResetEvent*> done;
    for (PhysicalDevice_TRV* card : cards)
        done.push_back(&card->UpdateDoneEvent());

    for (PhysicalDevice_TRV* card : cards) {
        int rc = card->ClaimForUpdate();
        if (rc < 0) {
            EndAll(cards);
            return rc;
        }
    }
    for (PhysicalDevice_TRV* card : cards)
        card->StartFirmwareUpdate(packagePath);

    std::vector<bool> seen;
    if (!trv::WaitForAll(done, LimitMs(), &seen)) {
        // The updaters may still be programming: keep the cards claimed until
        // every thread has reported.
        pending_ = cards;
        reported_ = seen;
        return ERR_FIRMWARE_UPDATE_TIMEOUT;
    }
    int result = 0;
    for (PhysicalDevice_TRV* card : cards) {
        int rc = card->UpdateRequest().result;
        if (rc < 0 && result == 0)
            result = rc;
    }
    EndAll(cards);
    return result;
}
