// The block operations that measure the input and lay out the frame store.
// They belong to their blocks but work in the hardware object's records.
#include "device/hwio/HardwareRecords.h"
#include "device/hwio/Class_HWIO_ARB.h"
#include "device/hwio/Class_HWIO_IMF.h"
#include "device/hwio/Class_HWIO_SYNC.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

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

bool HWIO_IMF::ComputeTiming(VideoTiming& t, int pixelsPerClock)
{
    if (!Measure())
        return false;
    const Positions p = ReadPositions();
    const int32_t m = pixelsPerClock;
    t.pixelClock = static_cast<int32_t>(static_cast<uint32_t>(m) * GetPixelClock());
    t.hBackPorch = int32_t(p.hStart) - t.hSyncWidth;
    t.hFrontPorch = t.hTotal - int32_t(p.hEnd) - 1;
    if (m == 2) {
        t.hBackPorch += 2;
        t.hFrontPorch -= 2;
    }
    t.hActive = int32_t(p.hEnd) - int32_t(p.hStart) + 1;
    t.vBackPorch = int32_t(p.vStartEven + p.vStartOdd) - t.vSyncWidth;
    t.vFrontPorch = t.vTotal - int32_t(p.vEndEven) - int32_t(p.vEndOdd) - 1;
    t.vActive = int32_t(p.vEndEven + p.vEndOdd) - int32_t(p.vStartEven + p.vStartOdd) + 1;
    t.vActiveEven = int32_t(p.vEndEven) - int32_t(p.vStartEven) + 1;
    t.vActiveOdd = int32_t(p.vEndOdd) - int32_t(p.vStartOdd) + 1;
    if (t.interlaced) {
        t.vBackPorch += 1;
        t.vActive += 1;
        t.vFrontPorch -= 2;
    }
    const uint32_t clock = uint32_t(t.pixelClock), hTotal = uint32_t(t.hTotal), vTotal = uint32_t(t.vTotal);
    t.frameRate =
        (hTotal == 0 || vTotal == 0) ? 0 : static_cast<int32_t>(static_cast<double>(clock) / hTotal / vTotal * 1000.0);
    return true;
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
