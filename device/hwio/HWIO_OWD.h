#pragma once
#include <cstdint>

#include "device/hwio/HWIO.h"

// Output window, block offset 0x05000.
class HWIO_OWD final : public HWIO {
public:
    explicit HWIO_OWD(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x05000) {}
    // Nine parameters p1 to p9; returns 0.
    int SetWindow(const int32_t params[9]);
};
