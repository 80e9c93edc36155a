#include "device/hwio/HWIO_IMF.h"

#include "device/hwio/HardwareRecords.h"
#include "platform/clock/Sleeper.h"

bool HWIO_IMF::IsLocked()
{
    MutexRequest lock(&mutex);
    return (Read(IMF_STATUS) & 1) != 0;
}

uint32_t HWIO_IMF::GetPixelClock()
{
    uint32_t count = Read(IMF_CLOCK_VALUE);
    if (count < 500)
        return 0;
    double hz = static_cast<double>(count) * 66000.0 / 65520.0 * 1000.0;
    // A count beyond any real clock must not overflow the conversion.
    return hz >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(hz);
}

bool HWIO_IMF::Measure()
{
    MutexRequest lock(&mutex);
    // A working copy: after a write it takes the written value without a new read.
    uint32_t copy = Read(IMF_BOUNDARY_STATUS);
    if (copy & 4) {
        Write(IMF_BOUNDARY_STATUS, 1);
        copy = 1;
        trv::SleepMs(10);
    }
    for (int reads = 0; !(copy & 1);) {
        if (reads == 10)
            return false;
        copy = Read(IMF_BOUNDARY_STATUS);
        ++reads;
        trv::SleepMs(10);
    }
    if (copy & 8) {
        Write(IMF_BOUNDARY_STATUS, 2);
        copy = 2;
        trv::SleepMs(10);
    }
    for (int reads = 0; !(copy & 2);) {
        if (reads == 10)
            return false;
        copy = Read(IMF_BOUNDARY_STATUS);
        ++reads;
        trv::SleepMs(10);
    }
    return true;
}

HWIO_IMF::Positions HWIO_IMF::ReadPositions()
{
    MutexRequest lock(&mutex);
    uint32_t se = Read(IMF_BOUNDARY_START_EVEN);
    uint32_t ee = Read(IMF_BOUNDARY_END_EVEN);
    uint32_t so = Read(IMF_BOUNDARY_START_ODD);
    uint32_t eo = Read(IMF_BOUNDARY_END_ODD);
    return Positions{se & 0xFFFF, ee & 0xFFFF, se >> 16, ee >> 16, so >> 16, eo >> 16};
}

bool HWIO_IMF::GetActiveWindow(ActiveWindow& window)
{
    if (!Measure())
        return false;
    Positions p = ReadPositions();
    window.hStart = static_cast<int32_t>(p.hStart);
    window.width = static_cast<int32_t>(p.hEnd - p.hStart + 1);
    window.vStartEven = static_cast<int32_t>(p.vStartEven);
    window.vStartOdd = static_cast<int32_t>(p.vStartOdd);
    window.height = static_cast<int32_t>(p.vEndEven - p.vStartEven + 1);
    return true;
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
