#pragma once
// Dual-link LVDS over two cards: each card receives every other pixel.
#include "device/connection/Connection_TRV04_DLVDS_Video.h"
#include "device/kernels/StreamMerge.h"

namespace trv::dev {

class Connection_TRV04_D2LVDS_Video : public Connection_TRV04_DLVDS_Video {
public:
    explicit Connection_TRV04_D2LVDS_Video(CaptureDevice* device, int inputType = INPUT_TYPE_D2LVDS);
    ~Connection_TRV04_D2LVDS_Video() override;

protected:
    int LinkMode(int card) const override { return card == 0 ? 6 : 5; }
    int TimingMultiplier() const override { return 1; }
    bool SpansCards() const override { return true; }
    uint32_t MergeMode() const override { return MERGE_MODE_SINGLE; }
};

}  // namespace trv::dev
