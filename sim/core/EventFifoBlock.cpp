#include "sim/core/EventFifoBlock.h"

#include <algorithm>

namespace sim {

void EventFifoBlock::push(uint32_t word)
{
    if (overflow_ || words_.size() >= kCapacity) {
        overflow_ = true;
        return;
    }
    words_.push_back(word);
}

void EventFifoBlock::pushEvents(const std::vector<uint32_t>& words)
{
    for (size_t i = 0; i < words.size() && !overflow_;) {
        // The length in bytes with the header (bits 18-23), in whole words.
        const size_t length = std::max<size_t>(1, (((words[i] >> 18) & 0x3F) + 3) / 4);
        if (i + length > words.size() || words_.size() + length > kCapacity) {
            overflow_ = true;
            return;
        }
        words_.insert(words_.end(), words.begin() + static_cast<std::ptrdiff_t>(i),
                      words.begin() + static_cast<std::ptrdiff_t>(i + length));
        i += length;
    }
}

uint32_t EventFifoBlock::read32(uint32_t offset)
{
    switch (offset) {
        case kLevel:
            return overflow_ ? kOverflowLevel : static_cast<uint32_t>(words_.size());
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
