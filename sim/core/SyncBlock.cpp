#include "sim/core/SyncBlock.h"

namespace sim {

bool SyncBlock::isCounter(uint32_t offset)
{
    switch (offset) {
        case kHUp:
        case kHDown:
        case kVUpEven:
        case kVDownEven:
        case kVUpOdd:
        case kVDownOdd:
            return true;
        default:
            return false;
    }
}

void SyncBlock::reset()
{
    StorageBlock::reset();
    latched_ = false;
}

uint32_t SyncBlock::read32(uint32_t offset)
{
    if (isCounter(offset) && !latched_)
        latch();
    if (offset == kStatus)
        return (signal_->syncFailure ? 1u : 0u) | (signal_->interlaced ? 0x20u : 0u) |
               (signal_->syncStatusExtra & 0x9Au);
    return StorageBlock::read32(offset);
}

void SyncBlock::latch()
{
    latched_ = true;
    StorageBlock::write32(kHUp, signal_->hUp);
    StorageBlock::write32(kHDown, signal_->hDown);
    StorageBlock::write32(kVUpEven, signal_->vUpEven);
    StorageBlock::write32(kVDownEven, signal_->vDownEven);
    StorageBlock::write32(kVUpOdd, signal_->vUpOdd);
    StorageBlock::write32(kVDownOdd, signal_->vDownOdd);
}

void SyncBlock::write32(uint32_t offset, uint32_t value)
{
    if (offset == kStatus) {
        if (value & 0x40u)
            latch();
        return;
    }
    switch (offset) {
        case kHUp:
        case kHDown:
        case kVUpEven:
        case kVDownEven:
        case kVUpOdd:
        case kVDownOdd:
            return;
        default:
            StorageBlock::write32(offset, value);
    }
}

}  // namespace sim
