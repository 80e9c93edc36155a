#pragma once
#include <memory>

#include "sim/core/InputSignal.h"
#include "sim/core/RegisterBlock.h"
#include "sim/core/SimClock.h"

namespace sim {

// Frame CRC unit, mapped at 0x020D4 (offsets below are relative to 0x020D4).
// IMF_CRC_STATUS (0x18): writing bit 0 asks for the CRC of the next frame and
// bit 0 reads 1 once that frame has passed; writing bit 1 arms the compare,
// bit 1 reads 0 from then until a frame was compared, and 1 at any other
// time (the library reads the counters before its first arm); bits 2-3 read
// back. Nothing completes while the input is not locked. The CRC values and counters are
// whatever a video source model stores with setCrc/setCounters (0 by default).
class CrcBlock final : public StorageBlock {
public:
    static constexpr uint32_t kBase = 0x020D4;
    static constexpr uint32_t kSize = 0x2110 - kBase;
    static constexpr uint32_t kMaskR = 0x00;
    static constexpr uint32_t kCrcR = 0x0C;
    static constexpr uint32_t kStatus = 0x18;
    static constexpr uint32_t kTargetR = 0x1C;
    static constexpr uint32_t kCountR = 0x28;
    static constexpr uint32_t kFrameCount = 0x38;

    CrcBlock(std::shared_ptr<SimClock> clock, const InputSignal* signal)
        : StorageBlock(kSize), clock_(std::move(clock)), signal_(signal)
    {
    }

    void setCrc(uint32_t r, uint32_t g, uint32_t b);
    void setCounters(uint32_t r, uint32_t g, uint32_t b, uint32_t t, uint32_t frames);

    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    void reset() override;

private:
    bool done(int bit);

    std::shared_ptr<SimClock> clock_;
    const InputSignal* signal_;
    uint32_t enable_ = 0;
    bool requested_[2] = {false, false};
    int64_t readyAtNs_[2] = {0, 0};
};

}  // namespace sim
