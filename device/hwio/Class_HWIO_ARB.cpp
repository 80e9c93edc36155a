#include "device/hwio/Class_HWIO_ARB.h"

#include "platform/clock/Sleeper.h"

namespace {

// ARB_STAT1 bit -> capture status bit.
struct StatusBit {
    int arbBit;
    uint32_t captureBit;
};

constexpr StatusBit kStatusBits[] = {
    {6, 0x8},          // CAPTURE_STATUS_SIZE_CHANGED
    {7, 0x4},          // CAPTURE_STATUS_BUFFER_FULL
    {8, 0x10},         // CAPTURE_STATUS_STREAM_FLAG
    {5, 0x80000000u},  // CAPTURE_STATUS_HALTED
};

}  // namespace

HWIO_ARB::HWIO_ARB(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x10000)
{
    MutexRequest lock(&mutex);
    Write(ARB_CNTRL1, kStop);
}

void HWIO_ARB::Stop()
{
    Write(ARB_CNTRL1, kStop);
}

void HWIO_ARB::Latch()
{
    MutexRequest lock(&mutex);
    Write(ARB_CNTRL1, kHalt);
}

void HWIO_ARB::WaitIdle()
{
    MutexRequest lock(&mutex);
    trv::SleepMs(3);
    for (int i = 0; i < 3000; ++i) {
        if ((Read(ARB_STAT1) & 1) == 0)
            return;
        trv::SleepMs(1);
    }
}

int HWIO_ARB::GetMemorySize()
{
    MutexRequest lock(&mutex);
    switch (Read(ARB_CFG1)) {
        case 0:
            return 256;
        case 1:
            return 1024;
        case 2:
            return 2048;
        case 3:
            return 4096;
        default:
            return 0;
    }
}

uint32_t HWIO_ARB::GetFillLevel()
{
    MutexRequest lock(&mutex);
    return Read(ARB_VO_FSTORED);
}

uint32_t HWIO_ARB::GetLastSlot()
{
    MutexRequest lock(&mutex);
    return Read(ARB_FITOT);
}

uint32_t HWIO_ARB::ReadStatus()
{
    MutexRequest lock(&mutex);
    uint32_t v = Read(ARB_STAT1);
    uint32_t out = 0;
    for (const StatusBit& s : kStatusBits)
        if ((v >> s.arbBit) & 1)
            out |= s.captureBit;
    return out;
}

bool HWIO_ARB::IsFrameReady()
{
    MutexRequest lock(&mutex);
    if (!singleBlockMode)
        return true;
    return (Read(ARB_STAT1) & (1u << 4)) != 0;
}
