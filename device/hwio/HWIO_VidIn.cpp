#include "device/hwio/HWIO_VidIn.h"

#include "platform/clock/Sleeper.h"

void HWIO_VidIn::SetMbus(bool wide)
{
    MutexRequest lock(&mutex);
    Write(VIDIN_MBUS, wide ? 1 : 0);
}

int HWIO_VidIn::LinkFlags()
{
    MutexRequest lock(&mutex);
    uint32_t v = Read(VIDIN_STAT1);
    return static_cast<int>(((v >> 31) & 1) | (((v >> 30) & 1) << 1));
}

void HWIO_VidIn_DP::SetControlBit8(bool on)
{
    MutexRequest lock(&mutex);
    SetOrClear(VIDIN_CNTR2, 1u << 8, on);
}

void HWIO_VidIn_KSTO::SelectHdmiEdid(bool on)
{
    MutexRequest lock(&mutex);
    if (on) {
        Write(VIDIN_CNTR2, (Read(VIDIN_CNTR2) & ~1u) | (1u << 8));
        return;
    }
    uint32_t v = Read(VIDIN_CNTR2);
    trv::SleepMs(100);
    Write(VIDIN_CNTR2, v & ~((1u << 0) | (1u << 8)));
}

void HWIO_VidIn_KSTO::SelectDviEdid(bool on)
{
    MutexRequest lock(&mutex);
    if (on) {
        SetBits(VIDIN_CNTR2, (1u << 0) | (1u << 9));
        return;
    }
    uint32_t v = Read(VIDIN_CNTR2);
    trv::SleepMs(100);
    Write(VIDIN_CNTR2, v & ~((1u << 0) | (1u << 9)));
}

void HWIO_VidIn_KSTO::SetHdmiHotPlug(bool on)
{
    MutexRequest lock(&mutex);
    SetOrClear(VIDIN_CNTR2, 1u << 17, on);
}

void HWIO_VidIn_KSTO::SetDviHotPlug(bool on)
{
    MutexRequest lock(&mutex);
    SetOrClear(VIDIN_CNTR2, 1u << 16, on);
}

HWIO_VidIn_LVDS::HWIO_VidIn_LVDS(std::shared_ptr<RegisterWindow> window) : HWIO_VidIn(std::move(window))
{
    {
        MutexRequest lock(&mutex);
        Write(VIDIN_CNTR1, 0);
    }
    SetSyncSource(true);
}

void HWIO_VidIn_LVDS::SetSyncSource(bool dataEnable)
{
    MutexRequest lock(&mutex);
    SetOrClear(VIDIN_CNTR1, 1u << 11, !dataEnable);
}

void HWIO_VidIn_LVDS::SetControlBit5(bool on)
{
    MutexRequest lock(&mutex);
    SetOrClear(VIDIN_CNTR1, 1u << 5, on);
}

void HWIO_VidIn_LVDS::SetControlBit6(bool on)
{
    MutexRequest lock(&mutex);
    SetOrClear(VIDIN_CNTR1, 1u << 6, on);
}

void HWIO_VidIn_LVDS::SetLinkMode(int mode)
{
    // Bits 3..1 per link mode 1 to 6.
    static constexpr uint32_t kBits[] = {0b000, 0b001, 0b101, 0b111, 0b100, 0b110};
    uint32_t bits = mode >= 1 && mode <= 6 ? kBits[mode - 1] : 0;
    MutexRequest lock(&mutex);
    Write(VIDIN_CNTR1, (Read(VIDIN_CNTR1) & ~0xEu) | (bits << 1));
}
