#pragma once
#include "device/hwio/HWIO.h"

// Data format of the captured pixels, block offset 0x06000.
class HWIO_DF final : public HWIO {
public:
    static constexpr uint32_t DF_CONTROL = 0x04;

    explicit HWIO_DF(std::shared_ptr<RegisterWindow> window);
    // Bits 0-3, 7 and 8 take the new value; the others are kept.
    void SetFormatBits(uint32_t bits);
    void SetSingleBlockMode(bool on);

    bool singleBlockMode = false;
};
