#pragma once
#include <cstdint>

#include "device/hwio/HWIO.h"

// Audio input, block offset 0x0D000.
class HWIO_AudIn final : public HWIO {
public:
    static constexpr uint32_t AUDIN_CONTROL = 0x08;

    explicit HWIO_AudIn(std::shared_ptr<RegisterWindow> window);
    // Set: the audio input is stopped.
    void SetHold(bool on);
    // Bit i = channel i, 8 channels.
    void SetChannelMask(uint32_t mask);
    // Size of an audio block in 16-byte units.
    int GetBlockUnits();
};
