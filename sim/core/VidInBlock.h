#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/core/InputSignal.h"
#include "sim/core/RegisterBlock.h"
#include "sim/core/SimClock.h"

namespace sim {

enum class HotPlugLine { Dvi = 16, Hdmi = 17 };

struct HotPlugEdge {
    int64_t timeNs;
    HotPlugLine line;
    bool low;  // the line went low (true) or back high (false)
    bool operator==(const HotPlugEdge&) const = default;
};

// Video-input front end (block offset 0, 0x1000 bytes): VIDIN_CNTR1 (0x14),
// VIDIN_STAT1 (0x18, link flags from the input), VIDIN_CNTR2 (0x1C: EDID
// paths and hot-plug lines), VIDIN_MBUS (0x20). A set hot-plug bit drives its
// line low; every change of a line is logged with its time.
class VidInBlock final : public StorageBlock {
public:
    static constexpr uint32_t kCntr1 = 0x14;
    static constexpr uint32_t kStat1 = 0x18;
    static constexpr uint32_t kCntr2 = 0x1C;
    static constexpr uint32_t kMbus = 0x20;

    VidInBlock(std::shared_ptr<SimClock> clock, const InputSignal* signal)
        : StorageBlock(0x1000), clock_(std::move(clock)), signal_(signal)
    {
    }

    uint32_t cntr2() { return read32(kCntr2); }
    // Host paths to the EDID EEPROMs.
    bool hdmiEdidSelected() { return (cntr2() & 0x101) == 0x100; }
    bool dviEdidSelected() { return (cntr2() & 0x201) == 0x201; }
    bool dpEdidSelected() { return (cntr2() & 0x100) != 0; }
    bool hotPlugLow(HotPlugLine line) { return (cntr2() >> static_cast<int>(line)) & 1; }
    const std::vector<HotPlugEdge>& hotPlugEdges() const { return edges_; }
    // Told of every change of a line as it is logged (the source in front of
    // the input answers it).
    void setHotPlugListener(std::function<void(const HotPlugEdge&)> listener) { listener_ = std::move(listener); }

    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;

private:
    std::shared_ptr<SimClock> clock_;
    const InputSignal* signal_;
    std::vector<HotPlugEdge> edges_;
    std::function<void(const HotPlugEdge&)> listener_;
};

}  // namespace sim
