#include "device/hwio/HWIO_DF.h"

HWIO_DF::HWIO_DF(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x06000)
{
    MutexRequest lock(&mutex);
    SetBits(DF_CONTROL, 1u << 9);
}

void HWIO_DF::SetFormatBits(uint32_t bits)
{
    MutexRequest lock(&mutex);
    Write(DF_CONTROL, bits | (Read(DF_CONTROL) & ~0x18Fu));
}

void HWIO_DF::SetSingleBlockMode(bool on)
{
    MutexRequest lock(&mutex);
    SetOrClear(DF_CONTROL, 1u << 10, on);
    singleBlockMode = on;
}
