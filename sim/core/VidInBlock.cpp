#include "sim/core/VidInBlock.h"

namespace sim {

uint32_t VidInBlock::read32(uint32_t offset)
{
    if (offset == kStat1)
        return (signal_->linkFlag0 ? 0x80000000u : 0u) | (signal_->linkFlag1 ? 0x40000000u : 0u);
    return StorageBlock::read32(offset);
}

void VidInBlock::write32(uint32_t offset, uint32_t value)
{
    if (offset == kStat1)
        return;
    if (offset == kCntr2) {
        uint32_t old = StorageBlock::read32(kCntr2);
        for (HotPlugLine line : {HotPlugLine::Dvi, HotPlugLine::Hdmi}) {
            uint32_t bit = 1u << static_cast<int>(line);
            if ((old ^ value) & bit) {
                edges_.push_back(HotPlugEdge{clock_->nowNs(), line, (value & bit) != 0});
                if (listener_)
                    listener_(edges_.back());
            }
        }
    }
    StorageBlock::write32(offset, value);
}

}  // namespace sim
