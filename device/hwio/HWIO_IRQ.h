#pragma once
#include "device/hwio/HWIO.h"

// Request bits shared with the card processor, block offset 0x09000.
class HWIO_IRQ final : public HWIO {
public:
    static constexpr uint32_t kSetRegister = 0x28;
    static constexpr uint32_t kClearRegister = 0x2C;

    explicit HWIO_IRQ(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x09000) {}
    // 0, or -2 for a bit number above 31 (no register touched).
    int SetBit(unsigned n);
    int ClearBit(unsigned n);
    // The request waits for no acknowledgement.
    int Request(unsigned n) { return SetBit(n); }
    int Release(unsigned n) { return ClearBit(n); }
};
