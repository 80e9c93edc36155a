#pragma once
// Dual-link LVDS video: two pixels per clock, so a start is refused when
// the link carries more than the card can take.
#include "device/connection/Connection_TRV04_SLVDS_Video.h"

namespace trv::dev {

class Connection_TRV04_DLVDS_Video : public Connection_TRV04_SLVDS_Video {
public:
    explicit Connection_TRV04_DLVDS_Video(CaptureDevice* device, int inputType = INPUT_TYPE_DLVDS);
    ~Connection_TRV04_DLVDS_Video() override;

protected:
    bool InputCheck() override;
    int LinkMode(int card) const override { return card == 0 ? 2 : 0; }
    int TimingMultiplier() const override { return 2; }
};

}  // namespace trv::dev
