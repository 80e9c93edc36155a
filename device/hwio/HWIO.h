#pragma once
#include <cstdint>
#include <memory>

#include "device/core/Mutex.h"
#include "device/plx/RegisterWindow.h"

namespace trv::dev {

// Base of every register block of the card's BAR 2 window. A block knows its
// offset in the window; every operation of a block holds its mutex, so two
// threads never interleave accesses to one block. The window is shared with
// the card function that mapped it and outlives no block that uses it only by
// accident: blocks keep it alive.
class HWIO {
public:
    HWIO(std::shared_ptr<RegisterWindow> window, uint32_t blockOffset);
    virtual ~HWIO() = default;
    HWIO(const HWIO&) = delete;
    HWIO& operator=(const HWIO&) = delete;

    uint32_t BlockOffset() const { return base_; }

    // Appends one line per named register of the groups in groupMask (bit g
    // for group g) and copies the text into dest: at most maxChars bytes, the
    // rest of the maxChars bytes zero-filled, no terminator when the text
    // fills them all.
    void DumpRegisters(uint32_t groupMask, int maxChars, char* dest);

    // Registers are named by their offset in the block. Public for the
    // hardware object's combined operations (timing, frame-store set-up),
    // which hold the block's mutex around them.
    uint32_t Read(uint32_t reg) { return window_->read32(base_ + reg); }
    void Write(uint32_t reg, uint32_t value) { window_->write32(base_ + reg, value); }

    Mutex mutex;

protected:
    void SetBits(uint32_t reg, uint32_t bits) { Write(reg, Read(reg) | bits); }
    void ClearBits(uint32_t reg, uint32_t bits) { Write(reg, Read(reg) & ~bits); }
    void SetOrClear(uint32_t reg, uint32_t bits, bool set) { set ? SetBits(reg, bits) : ClearBits(reg, bits); }

    std::shared_ptr<RegisterWindow> window_;
    uint32_t base_;
};

}  // namespace trv::dev
