#pragma once
#include <cstdint>

#include "sim/core/RegisterBlock.h"
#include "sim/core/EventFifoBlock.h"

namespace sim {

class CardCapture;

// Frame-store arbiter (0x10000, 0x2000 bytes with the slot table): commands
// to ARB_CNTRL1 run, latch and stop the store; ARB_STAT1 and ARB_VO_FSTORED
// follow the source; ARB_CFG1 reads the memory size code.
class FrameStoreBlock final : public StorageBlock {
public:
    FrameStoreBlock(CardCapture& capture, uint32_t memoryCode)
        : StorageBlock(0x2000), capture_(capture), memoryCode_(memoryCode)
    {
    }
    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    void reset() override;

private:
    CardCapture& capture_;
    uint32_t memoryCode_;
};

// Stream multiplexer (0x0E000): SMUX_STAT1 shows a frame or an audio block
// ready while the card streams; an idle card shows the status of the block
// it shadows. SMUX_CNTRL1 1 selects video, 2 audio, 0x100 resets.
class StreamMuxBlock final : public StorageBlock {
public:
    StreamMuxBlock(CardCapture& capture, RegisterBlock* idle) : StorageBlock(0x1000), capture_(capture), idle_(idle) {}
    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;

private:
    CardCapture& capture_;
    RegisterBlock* idle_;
};

// Audio input (0x0D000): AUDIN_CONTROL bit 1 holds the input, bits 8-15
// enable channels.
class AudioInBlock final : public StorageBlock {
public:
    explicit AudioInBlock(CardCapture& capture);
    void write32(uint32_t offset, uint32_t value) override;
    void reset() override;

private:
    CardCapture& capture_;
};

// LVDS mux (0x0C000): the cell registers; at power-on every output selects
// no lane bit (35).
class LvdsMuxBlock final : public StorageBlock {
public:
    LvdsMuxBlock() : StorageBlock(0x1000) { reset(); }
    void reset() override;
};

// Brings the card's measured input up to date before the block it wraps
// answers, so a scripted change shows wherever the library looks.
class SyncingBlock final : public RegisterBlock {
public:
    SyncingBlock(CardCapture& capture, RegisterBlock* inner) : capture_(capture), inner_(inner) {}
    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    void reset() override {}

private:
    CardCapture& capture_;
    RegisterBlock* inner_;
};

// The event FIFO with the source's events fed in before every access.
class EventFeedBlock final : public RegisterBlock {
public:
    EventFeedBlock(CardCapture& capture, EventFifoBlock* fifo) : capture_(capture), fifo_(fifo) {}
    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    void reset() override {}

private:
    CardCapture& capture_;
    EventFifoBlock* fifo_;
};

}  // namespace sim
