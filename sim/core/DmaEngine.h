#pragma once
#include <cstdint>
#include <mutex>

#include "device/plx/PlxTypes.h"

namespace sim {

class SimCard;

// Moves the data of one DMA transfer from the card into the caller's buffer.
// The bench's default fills the buffer with zeros; the frame store and stream
// model installs its own with SimCard::setDmaEngine.
class DmaEngine {
public:
    using CardLock = std::unique_lock<std::recursive_mutex>;
    virtual ~DmaEngine() = default;
    // Called with the card's lock in `held`. An engine may release it for
    // work that touches no card state (building a picture), so that register
    // accesses to the card are not held up by a long transfer.
    virtual PlxStatus transfer(SimCard& card, const PlxDmaParams& params, uint64_t timeoutMs, CardLock& held) = 0;
};

class ZeroDmaEngine final : public DmaEngine {
public:
    PlxStatus transfer(SimCard& card, const PlxDmaParams& params, uint64_t timeoutMs, CardLock& held) override;
};

// Faults of the card's PCI functions. Counts: 0 off, n > 0 the next n calls,
// -1 every call.
struct PciFaults {
    int openFails = 0;
    int barMapFails = 0;
    int vpdFails = 0;
    int dmaOpenFails = 0;
    int dmaPropertiesFail = 0;
    int dmaTransferTimesOut = 0;  // waits the caller's time-out, then ApiWaitTimeout
    int dmaCloseInProgress = 0;   // the close reports a transfer still running

    // Consumes one occurrence of a fault.
    static bool take(int& count)
    {
        if (count == 0)
            return false;
        if (count > 0)
            --count;
        return true;
    }
};

}  // namespace sim
