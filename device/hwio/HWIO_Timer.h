#pragma once
#include "device/hwio/HWIO.h"

// Free-running card timer, block offset 0x08000.
class HWIO_Timer final : public HWIO {
public:
    explicit HWIO_Timer(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x08000) {}
    uint32_t Read()
    {
        MutexRequest lock(&mutex);
        return HWIO::Read(0x04);
    }
};
