#include "device/hwio/HWIO_ARB.h"

#include "device/hwio/HardwareRecords.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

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

void HWIO_ARB::ConfigureFrameStore(const FrameStoreParams& params)
{
    MutexRequest lock(&mutex);
    const FrameStoreLayout l = ComputeFrameStoreLayout(params);
    HWIO::Write(ARB_CFG1, l.cfg1);
    for (uint32_t i = 0; i < l.slots; ++i)
        HWIO::Write(ARB_SLOT_TABLE + 4 * i, l.firstPage + i * l.pagesPerFrame);
    HWIO::Write(ARB_FSIZE, l.frameWords - 1);
    HWIO::Write(ARB_FITOT, l.slots - 1);
}

void HWIO_ARB::Start(const CaptureRequest& request, const FrameStoreParams& params, bool settle)
{
    MutexRequest lock(&mutex);
    ConfigureFrameStore(params);
    HWIO::Write(ARB_CNTRL1, kHalt);
    WaitIdle();
    if (settle)
        trv::SleepMs(100);
    HWIO::Write(ARB_SEQ_LEN, (uint32_t(request.skip) & 0x1FF) | ((uint32_t(request.sequence) & 0x1FF) << 9));
    uint32_t command;
    switch (request.mode) {
        case CAPTURE_MODE_SINGLE_A:
            command = 0x30;
            break;
        case CAPTURE_MODE_SINGLE_B:
            command = 0x40;
            break;
        case CAPTURE_MODE_SINGLE_C:
            command = 0x50;
            break;
        default:
            command = 0x10;
            break;
    }
    HWIO::Write(ARB_CNTRL1, command);
    WaitIdle();
}
