#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/core/RegisterBlock.h"

namespace sim {

// Link-event FIFO (mapped at 0x0F200, 0x10 bytes): 0x00 write 1 to clear,
// 0x04 level (words held), 0x08 pops one word per read (0 when empty). It
// holds 128 words; a full FIFO reads level 0x80, which the library takes for
// an overflow. The card writes an event whole or not at all. The first event
// (or word) that finds no room is lost, and from then on, until a clear, the
// FIFO takes nothing and its level reads 0x80: a reader that popped words
// after the loss still learns of it, and no event after the hole can follow
// the ones before it (the reader would take it for their successor).
class EventFifoBlock final : public RegisterBlock {
public:
    static constexpr uint32_t kControl = 0x00;
    static constexpr uint32_t kLevel = 0x04;
    static constexpr uint32_t kData = 0x08;
    static constexpr size_t kCapacity = 128;
    static constexpr uint32_t kOverflowLevel = 0x80;

    // One word, as it comes.
    void push(uint32_t word);
    // The words of whole events in time order, as the card's event writer
    // hands them over; an event cut short at the end finds no room.
    void pushEvents(const std::vector<uint32_t>& words);
    size_t held() const { return words_.size(); }
    bool overflowed() const { return overflow_; }

    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    void reset() override;

private:
    std::deque<uint32_t> words_;
    bool overflow_ = false;
};

}  // namespace sim
