#pragma once
#include <cstdint>

#include "device/hwio/HWIO.h"
#include "device/hwio/HardwareRecords.h"

// Active (capture) window, block offset 0x01000.
class HWIO_AWD final : public HWIO {
public:
    static constexpr uint32_t AWD_X_START = 0x10;
    static constexpr uint32_t AWD_X_ACTIVE = 0x14;
    static constexpr uint32_t AWD_EVEN_Y_START = 0x18;
    static constexpr uint32_t AWD_EVEN_Y_ACTIVE = 0x1C;
    static constexpr uint32_t AWD_ODD_Y_START = 0x20;

    explicit HWIO_AWD(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x01000) {}
    void SetWindow(const ActiveWindow& w);
};
