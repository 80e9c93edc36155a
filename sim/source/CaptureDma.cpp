#include "sim/source/CaptureDma.h"

#include "sim/source/CardCapture.h"

namespace sim {

PlxStatus CaptureDma::transfer(SimCard&, const PlxDmaParams& params, uint64_t, CardLock& held)
{
    return capture_->transfer(params, held);
}

}  // namespace sim
