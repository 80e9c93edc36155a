#pragma once
// Quad-link LVDS over four cards: single pixels in turn from each card.
#include "device/connection/Connection_TRV04_QLVDS_Video.h"
#include "device/kernels/StreamMerge.h"

namespace trv::dev {

class Connection_TRV04_Q2LVDS_Video : public Connection_TRV04_QLVDS_Video {
public:
    explicit Connection_TRV04_Q2LVDS_Video(CaptureDevice* device, int inputType = INPUT_TYPE_Q2LVDS);
    ~Connection_TRV04_Q2LVDS_Video() override;

protected:
    int LinkMode(int card) const override { return card == 0 ? 4 : 3; }
    int TimingMultiplier() const override { return 1; }
    bool SpansCards() const override { return true; }
    uint32_t MergeMode() const override { return MERGE_MODE_SINGLE; }
};

}  // namespace trv::dev
