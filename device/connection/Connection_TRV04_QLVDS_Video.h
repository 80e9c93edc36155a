#pragma once
// Quad-link LVDS over two cards: each card receives every other pixel pair.
#include "device/connection/Connection_TRV04_DLVDS_Video.h"
#include "device/kernels/StreamMerge.h"

namespace trv::dev {

class Connection_TRV04_QLVDS_Video : public Connection_TRV04_DLVDS_Video {
public:
    explicit Connection_TRV04_QLVDS_Video(CaptureDevice* device, int inputType = INPUT_TYPE_QLVDS);
    ~Connection_TRV04_QLVDS_Video() override;

protected:
    int LinkMode(int card) const override { return card == 0 ? 4 : 3; }
    int TimingMultiplier() const override { return 1; }
    bool SpansCards() const override { return true; }
    uint32_t MergeMode() const override { return MERGE_MODE_PAIRS; }
};

}  // namespace trv::dev
