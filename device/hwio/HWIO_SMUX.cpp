#include "device/hwio/HWIO_SMUX.h"

#include "platform/clock/Sleeper.h"

void HWIO_SMUX::Reset()
{
    MutexRequest lock(&mutex);
    Write(SMUX_CNTRL1, 0x100);
}

bool HWIO_SMUX::Select(uint32_t command)
{
    int sleeps = 0;
    while (Read(SMUX_STAT1) & 0x80000000u) {
        if (sleeps == 1001)
            return false;
        trv::SleepMs(1);
        ++sleeps;
    }
    Write(SMUX_CNTRL1, command);
    return true;
}

bool HWIO_SMUX::SelectAudio()
{
    MutexRequest lock(&mutex);
    return Select(2);
}

bool HWIO_SMUX::SelectVideo()
{
    MutexRequest lock(&mutex);
    if (Read(SMUX_STAT1) == 0)
        return false;
    return Select(1);
}

bool HWIO_SMUX::IsAudioPending()
{
    MutexRequest lock(&mutex);
    return (Read(SMUX_STAT1) & 2) != 0;
}

bool HWIO_SMUX::IsReady()
{
    MutexRequest lock(&mutex);
    return (Read(SMUX_STAT1) & 1) != 0;
}
