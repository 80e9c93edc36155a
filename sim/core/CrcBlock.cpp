#include "sim/core/CrcBlock.h"

namespace sim {

void CrcBlock::setCrc(uint32_t r, uint32_t g, uint32_t b)
{
    StorageBlock::write32(kCrcR, r);
    StorageBlock::write32(kCrcR + 4, g);
    StorageBlock::write32(kCrcR + 8, b);
}

void CrcBlock::setCounters(uint32_t r, uint32_t g, uint32_t b, uint32_t t, uint32_t frames)
{
    StorageBlock::write32(kCountR, r);
    StorageBlock::write32(kCountR + 4, g);
    StorageBlock::write32(kCountR + 8, b);
    StorageBlock::write32(kCountR + 12, t);
    StorageBlock::write32(kFrameCount, frames);
}

bool CrcBlock::done(int bit)
{
    return requested_[bit] && signal_->locked && clock_->nowNs() >= readyAtNs_[bit];
}

uint32_t CrcBlock::read32(uint32_t offset)
{
    if (offset == kStatus)
        return (done(0) ? 1u : 0u) | (requested_[1] && !done(1) ? 0u : 2u) | (enable_ & 0xCu);
    return StorageBlock::read32(offset);
}

void CrcBlock::write32(uint32_t offset, uint32_t value)
{
    if (offset == kStatus) {
        enable_ = value & 0xCu;
        for (int bit = 0; bit < 2; ++bit) {
            if (value & (1u << bit)) {
                requested_[bit] = true;
                readyAtNs_[bit] = clock_->nowNs() + signal_->framePeriodNs;
            }
        }
        return;
    }
    if ((offset >= kCrcR && offset < kStatus) || offset >= kCountR)
        return;  // results are the unit's own
    StorageBlock::write32(offset, value);
}

void CrcBlock::reset()
{
    StorageBlock::reset();
    enable_ = 0;
    requested_[0] = requested_[1] = false;
}

}  // namespace sim
