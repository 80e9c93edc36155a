#pragma once
#include "device/hwio/HWIO.h"

struct VideoTiming;

// Sync polarity, status and period counters, block offset 0x03000.
class HWIO_SYNC final : public HWIO {
public:
    static constexpr uint32_t SYNC_ACTIVE_CONTROL = 0x08;
    static constexpr uint32_t SYNC_STATUS = 0x0C;
    static constexpr uint32_t SYNC_H_UP = 0x10;
    static constexpr uint32_t SYNC_H_DOWN = 0x14;
    static constexpr uint32_t SYNC_V_UP_E = 0x18;
    static constexpr uint32_t SYNC_V_DOWN_E = 0x1C;
    static constexpr uint32_t SYNC_V_UP_O = 0x30;
    static constexpr uint32_t SYNC_V_DOWN_O = 0x34;

    explicit HWIO_SYNC(std::shared_ptr<RegisterWindow> window);

    // What one measurement of the sync counters gives.
    struct Measurement {
        uint32_t hSyncWidth = 0, vSyncWidth = 0, hTotal = 0, vTotal = 0;
        int32_t hSyncPositive = 0, vSyncPositive = 0, syncStatusBit7 = 0, interlaced = 0;
    };
    // Reads the counters, follows the sync polarity and latches the counters
    // for the next measurement (defined with the hardware object).
    Measurement Measure();
    // -44 on a sync failure; else fills the sync fields of timing, horizontal
    // values times pixelsPerClock.
    int GetTiming(VideoTiming& timing, int pixelsPerClock);

    // -44 when the sync failed (status bit 0), else 0.
    int CheckSync();
    bool StatusBit0Clear() { return StatusBitClear(0); }
    bool StatusBit1Clear() { return StatusBitClear(1); }
    bool StatusBit3Clear() { return StatusBitClear(3); }
    bool StatusBit4Clear() { return StatusBitClear(4); }
    // Inverts bit 0 of SYNC_ACTIVE_CONTROL after a new LVDS mapping.
    void ToggleRefresh();

private:
    bool StatusBitClear(int bit);
};
