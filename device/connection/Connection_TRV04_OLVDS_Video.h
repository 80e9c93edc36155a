#pragma once
// Octal-link LVDS over four cards: pixel pairs in turn from each card.
#include "device/connection/Connection_TRV04_QLVDS_Video.h"
#include "device/kernels/StreamMerge.h"

namespace trv::dev {

class Connection_TRV04_OLVDS_Video : public Connection_TRV04_QLVDS_Video {
public:
    explicit Connection_TRV04_OLVDS_Video(CaptureDevice* device, int inputType = INPUT_TYPE_OLVDS);
    ~Connection_TRV04_OLVDS_Video() override;

protected:
    int LinkMode(int card) const override { return card == 0 ? 4 : 3; }
    int TimingMultiplier() const override { return 1; }
    bool SpansCards() const override { return true; }
    uint32_t MergeMode() const override { return MERGE_MODE_PAIRS; }
};

}  // namespace trv::dev
