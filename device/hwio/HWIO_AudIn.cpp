#include "device/hwio/HWIO_AudIn.h"

#include <bitset>

HWIO_AudIn::HWIO_AudIn(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x0D000)
{
    MutexRequest lock(&mutex);
    Write(AUDIN_CONTROL, 0xFF02);
}

void HWIO_AudIn::SetHold(bool on)
{
    MutexRequest lock(&mutex);
    SetOrClear(AUDIN_CONTROL, 1u << 1, on);
}

void HWIO_AudIn::SetChannelMask(uint32_t mask)
{
    MutexRequest lock(&mutex);
    Write(AUDIN_CONTROL, (Read(AUDIN_CONTROL) & ~0xFF00u) | ((mask & 0xFFu) << 8));
}

int HWIO_AudIn::GetBlockUnits()
{
    MutexRequest lock(&mutex);
    uint32_t channels = (Read(AUDIN_CONTROL) >> 8) & 0xFFu;
    return 1024 * static_cast<int>(std::bitset<8>(channels).count()) + 8;
}
