#include "device/hwio/HWIO_CRC.h"

#include "trvapi32_errors.h"
#include "platform/clock/Sleeper.h"

void HWIO_CRC::WriteMasks()
{
    uint32_t limit = static_cast<uint32_t>(maskLimit);
    Write(IMF_CRC_DMASK_R, masks.r & limit);
    Write(IMF_CRC_DMASK_G, masks.g & limit);
    Write(IMF_CRC_DMASK_B, masks.b & limit);
}

void HWIO_CRC::SetMasks(const CrcMasks& m)
{
    MutexRequest lock(&mutex);
    masks = m;
    WriteMasks();
}

void HWIO_CRC::SetMaskLimit(int limit)
{
    MutexRequest lock(&mutex);
    maskLimit = limit;
    WriteMasks();
}

bool HWIO_CRC::WaitStatusBit(uint32_t bit)
{
    // A first test at once, then at most 2000 more, each after 1 ms.
    if (Read(IMF_CRC_STATUS) & bit)
        return true;
    for (int i = 0; i < 2000; ++i) {
        trv::SleepMs(1);
        if (Read(IMF_CRC_STATUS) & bit)
            return true;
    }
    return false;
}

int HWIO_CRC::ReadFrameCrc(uint32_t& r, uint32_t& g, uint32_t& b)
{
    MutexRequest lock(&mutex);
    SetBits(IMF_CRC_STATUS, 1);
    if (!WaitStatusBit(1))
        return ERR_HW_TIMEOUT;
    r = Read(IMF_CRC_R);
    g = Read(IMF_CRC_G);
    b = Read(IMF_CRC_B);
    return 0;
}

void HWIO_CRC::SetTargets(uint32_t r, uint32_t g, uint32_t b)
{
    MutexRequest lock(&mutex);
    Write(IMF_CRC_TARGET_R, r);
    Write(IMF_CRC_TARGET_G, g);
    Write(IMF_CRC_TARGET_B, b);
}

void HWIO_CRC::SetEnable(uint32_t bits)
{
    MutexRequest lock(&mutex);
    Write(IMF_CRC_STATUS, (Read(IMF_CRC_STATUS) & ~0xCu) | ((bits & 3u) << 2));
}

void HWIO_CRC::Arm()
{
    MutexRequest lock(&mutex);
    SetBits(IMF_CRC_STATUS, 2);
}

int HWIO_CRC::ReadCounters(uint32_t& r, uint32_t& g, uint32_t& b, uint32_t& t, uint32_t& frames)
{
    MutexRequest lock(&mutex);
    if (!WaitStatusBit(2))
        return ERR_HW_TIMEOUT;
    r = Read(IMF_CRC_CNT_R);
    g = Read(IMF_CRC_CNT_G);
    b = Read(IMF_CRC_CNT_B);
    t = Read(IMF_CRC_CNT_T);
    frames = Read(IMF_CRC_FRAME_CNT);
    return 0;
}
