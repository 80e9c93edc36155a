#include "sim/core/EventFifoBlock.h"

namespace sim {

void EventFifoBlock::push(uint32_t word)
{
    if (words_.size() >= kCapacity) {
        overflow_ = true;
        return;
    }
    words_.push_back(word);
}

uint32_t EventFifoBlock::read32(uint32_t offset)
{
    switch (offset) {
        case kLevel:
            return static_cast<uint32_t>(words_.size());
        case kData: {
            if (words_.empty())
                return 0;
            uint32_t w = words_.front();
            words_.pop_front();
            return w;
        }
        default:
            return 0;
    }
}

void EventFifoBlock::write32(uint32_t offset, uint32_t value)
{
    if (offset == kControl && (value & 1))
        reset();
}

void EventFifoBlock::reset()
{
    words_.clear();
    overflow_ = false;
}

}  // namespace sim
