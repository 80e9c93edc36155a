#pragma once
#include "device/hwio/HWIO.h"
#include "device/hwio/HardwareRecords.h"

struct VideoTiming;

// Input measurement, block offset 0x02000: lock, pixel clock, active-area
// boundaries.
class HWIO_IMF final : public HWIO {
public:
    static constexpr uint32_t IMF_STATUS = 0x10;
    static constexpr uint32_t IMF_CLOCK_VALUE = 0x20;
    static constexpr uint32_t IMF_BOUNDARY_START_EVEN = 0x34;
    static constexpr uint32_t IMF_BOUNDARY_END_EVEN = 0x38;
    static constexpr uint32_t IMF_BOUNDARY_START_ODD = 0x3C;
    static constexpr uint32_t IMF_BOUNDARY_END_ODD = 0x40;
    static constexpr uint32_t IMF_BOUNDARY_STATUS = 0x50;

    struct Positions {
        uint32_t hStart, hEnd, vStartEven, vEndEven, vStartOdd, vEndOdd;
    };

    explicit HWIO_IMF(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x02000) {}

    bool IsLocked();
    // Hz; 0 when there is no clock. Reads without the block mutex.
    uint32_t GetPixelClock();
    // The boundary handshake; false when the card never reports the
    // boundaries ready.
    bool Measure();
    Positions ReadPositions();
    // false (window untouched) when the measurement fails.
    bool GetActiveWindow(ActiveWindow& window);
    // Clock, porches, active area and frame rate from the boundaries and the
    // sync fields already in timing; false (timing untouched) when the
    // measurement fails. Defined with the hardware object.
    bool ComputeTiming(VideoTiming& timing, int pixelsPerClock);
};
