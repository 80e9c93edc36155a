#include "sim/core/ImfBlock.h"

namespace sim {

uint32_t ImfBlock::clockCount(uint32_t hz)
{
    // count = hz / 1000 * 65520 / 66000, rounded up so the library's
    // truncating conversion does not lose a hertz more than it must.
    uint64_t num = static_cast<uint64_t>(hz) * 65520u;
    uint64_t den = 1000u * 66000u;
    return static_cast<uint32_t>((num + den - 1) / den);
}

bool ImfBlock::measured(int field)
{
    if (!signal_->locked)
        return false;
    if (!started_[field])
        return true;
    return clock_->nowNs() >= doneAtNs_[field];
}

uint32_t ImfBlock::read32(uint32_t offset)
{
    switch (offset) {
        case kStatus:
            return (StorageBlock::read32(offset) & ~1u) | (signal_->locked ? 1u : 0u);
        case kClockValue:
            return clockCount(signal_->pixelClockHz);
        case kStartEven:
            return (static_cast<uint32_t>(signal_->vStartEven) << 16) | signal_->hStart;
        case kEndEven:
            return (static_cast<uint32_t>(signal_->vEndEven) << 16) | signal_->hEnd;
        case kStartOdd:
            return static_cast<uint32_t>(signal_->vStartOdd) << 16;
        case kEndOdd:
            return static_cast<uint32_t>(signal_->vEndOdd) << 16;
        case kBoundaryStatus:
            return (measured(0) ? 1u : 0u) | (measured(1) ? 2u : 0u) | (stale_[0] ? 4u : 0u) | (stale_[1] ? 8u : 0u);
        default:
            return StorageBlock::read32(offset);
    }
}

void ImfBlock::write32(uint32_t offset, uint32_t value)
{
    if (offset == kBoundaryStatus) {
        for (int field = 0; field < 2; ++field) {
            if (value & (1u << field)) {
                started_[field] = true;
                stale_[field] = false;
                doneAtNs_[field] = clock_->nowNs() + signal_->framePeriodNs;
            }
        }
        return;
    }
    if (offset == kStatus || offset == kClockValue || (offset >= kStartEven && offset <= kEndOdd))
        return;
    StorageBlock::write32(offset, value);
}

void ImfBlock::reset()
{
    StorageBlock::reset();
    started_[0] = started_[1] = false;
    stale_[0] = stale_[1] = true;
}

}  // namespace sim
