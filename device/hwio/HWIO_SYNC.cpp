#include "device/hwio/HWIO_SYNC.h"

#include "device/hwio/HardwareRecords.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

HWIO_SYNC::HWIO_SYNC(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x03000)
{
    MutexRequest lock(&mutex);
    Write(SYNC_ACTIVE_CONTROL, 7);
}

int HWIO_SYNC::CheckSync()
{
    MutexRequest lock(&mutex);
    return (Read(SYNC_STATUS) & 1) ? ERR_SYNC_FAILED : 0;
}

bool HWIO_SYNC::StatusBitClear(int bit)
{
    MutexRequest lock(&mutex);
    return ((Read(SYNC_STATUS) >> bit) & 1) == 0;
}

void HWIO_SYNC::ToggleRefresh()
{
    MutexRequest lock(&mutex);
    Write(SYNC_ACTIVE_CONTROL, Read(SYNC_ACTIVE_CONTROL) ^ 1u);
}

HWIO_SYNC::Measurement HWIO_SYNC::Measure()
{
    MutexRequest lock(&mutex);
    Measurement m;
    const uint32_t hUp = HWIO::Read(SYNC_H_UP);
    const uint32_t hDown = HWIO::Read(SYNC_H_DOWN);
    uint32_t vUp = HWIO::Read(SYNC_V_UP_E);
    uint32_t vDown = HWIO::Read(SYNC_V_DOWN_E);
    uint32_t control = 0;
    if (hUp < hDown) {
        m.hSyncWidth = hUp;
        m.hSyncPositive = 1;
        control |= 1;
    } else {
        m.hSyncWidth = hDown;
    }
    if (vUp < vDown) {
        m.vSyncWidth = vUp;
        m.vSyncPositive = 1;
        control |= 2;
    } else {
        m.vSyncWidth = vDown;
    }
    m.syncStatusBit7 = (HWIO::Read(SYNC_STATUS) >> 7) & 1;
    if (m.syncStatusBit7)
        control |= 4;
    // The polarity follows the source; a change needs time to settle.
    if (control != HWIO::Read(SYNC_ACTIVE_CONTROL)) {
        HWIO::Write(SYNC_ACTIVE_CONTROL, control);
        trv::SleepMs(200);
    }
    HWIO::Write(SYNC_STATUS, 0x40);
    trv::SleepMs(1);
    m.interlaced = (HWIO::Read(SYNC_STATUS) >> 5) & 1;
    if (m.interlaced) {
        vUp += HWIO::Read(SYNC_V_UP_O);
        vDown += HWIO::Read(SYNC_V_DOWN_O);
    }
    m.hTotal = hUp + hDown;
    m.vTotal = vUp + vDown;
    return m;
}

int HWIO_SYNC::GetTiming(VideoTiming& timing, int pixelsPerClock)
{
    int rc = CheckSync();
    if (rc < 0)
        return rc;
    const Measurement m = Measure();
    const uint32_t k = static_cast<uint32_t>(pixelsPerClock);
    timing.hSyncWidth = static_cast<int32_t>(k * m.hSyncWidth);
    timing.hTotal = static_cast<int32_t>(k * m.hTotal);
    timing.vSyncWidth = static_cast<int32_t>(m.vSyncWidth);
    timing.vTotal = static_cast<int32_t>(m.vTotal);
    timing.hSyncPositive = m.hSyncPositive;
    timing.vSyncPositive = m.vSyncPositive;
    timing.syncStatusBit7 = m.syncStatusBit7;
    timing.interlaced = m.interlaced;
    return 0;
}
