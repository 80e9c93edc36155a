#pragma once
#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "sim/core/CrcBlock.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/ShiftedPictureCrcs.h"

namespace sim {

class CardCapture;

// The card's CRC unit as the picture of the capture source drives it,
// shadowing whatever is mapped at CrcBlock::kBase (`inner`, which keeps the
// stored registers and the request and arm handshakes). With fromPicture the
// frame CRC registers give PictureCrc of the latest frame under the stored
// masks, and the compare counters run from the moment the host arms the
// compare: every frame that passes while the input is locked is counted, and
// counts as an error of each component whose CRC differs from the target
// (enable bits 2-3 of the status = 1) or from the previous frame's (enable
// 0); T counts frames with any such component. Reading the R counter
// latches all five, so one read of the set is consistent. Without
// fromPicture every register is the inner block's: what a test stored.
//
// A frame's CRCs come from tables of the picture's whole motion period
// (ShiftedPictureCrcs), a few look-ups a frame, so a read costs little
// however many frames passed since the last. The tables are built on a
// thread of their own as soon as the unit is touched with a new picture
// set-up (the host sets the enable bits and masks before it arms), so the
// host's first counter read after an arm rarely waits for them.
class CrcUnitBlock final : public RegisterBlock {
public:
    CrcUnitBlock(CardCapture& capture, RegisterBlock* inner, bool fromPicture);

    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    void reset() override;

private:
    using Crcs = std::array<uint32_t, 3>;
    // Starts building the tables of the picture now when its set-up changed.
    void prepare();
    // The tables of the current picture; waits for their build.
    const ShiftedPictureCrcs& tables();
    // The masks, targets and mode now; a change restarts the count.
    void refresh();
    // The pattern moves `motion` pixels a frame round the line, so the
    // pictures, and with them the CRCs, repeat every `cycle_` frames.
    uint64_t phaseOf(int64_t frame) const;
    Crcs crcAt(uint64_t phase);
    // The components that count as failed in a frame of this phase.
    std::array<bool, 3> failedAt(uint64_t phase);
    void countUpTo(int64_t frames);

    CardCapture& capture_;
    RegisterBlock* inner_;
    bool fromPicture_;
    bool armed_ = false;
    int64_t armedAtNs_ = 0;

    CardReadout picture_;
    bool havePicture_ = false;
    uint64_t pictures_ = 0;  // set-ups seen: a new one restarts the count
    std::shared_future<std::shared_ptr<const ShiftedPictureCrcs>> tables_;
    std::array<uint16_t, 3> masks_{};
    bool againstTargets_ = false;
    Crcs targets_{};
    std::string key_;
    uint64_t cycle_ = 1;

    // Counts of the frames since the arm, as far as counted, and what the
    // last read of the R counter latched.
    int64_t counted_ = 0;
    std::array<uint32_t, 4> errors_{};  // R, G, B, T
    std::array<uint32_t, 5> latched_{};
};

}  // namespace sim
