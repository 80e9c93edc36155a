#pragma once
#include <memory>

#include "sim/core/InputSignal.h"
#include "sim/core/RegisterBlock.h"
#include "sim/core/SimClock.h"

namespace sim {

// Input measurement (block offset 0x02000, registers below 0x0D4): lock,
// clock count, active-area boundaries and their handshake.
// IMF_BOUNDARY_STATUS (0x50): bit 0 even and bit 1 odd boundaries valid,
// bits 2 and 3 ask for a new even or odd measurement. Writing 1 (or 2)
// restarts the even (odd) measurement, which completes one frame time later
// while the input is locked.
class ImfBlock final : public StorageBlock {
public:
    static constexpr uint32_t kStatus = 0x10;
    static constexpr uint32_t kClockValue = 0x20;
    static constexpr uint32_t kStartEven = 0x34;
    static constexpr uint32_t kEndEven = 0x38;
    static constexpr uint32_t kStartOdd = 0x3C;
    static constexpr uint32_t kEndOdd = 0x40;
    static constexpr uint32_t kBoundaryStatus = 0x50;

    ImfBlock(std::shared_ptr<SimClock> clock, const InputSignal* signal)
        : StorageBlock(0xD4), clock_(std::move(clock)), signal_(signal)
    {
    }

    // Clock counter value for a pixel clock: the inverse of the library's
    // count * 66000 / 65520 * 1000.
    static uint32_t clockCount(uint32_t hz);

    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    void reset() override;

private:
    bool measured(int field);

    std::shared_ptr<SimClock> clock_;
    const InputSignal* signal_;
    int64_t doneAtNs_[2] = {0, 0};
    bool started_[2] = {false, false};
    bool stale_[2] = {true, true};
};

}  // namespace sim
