#pragma once
// DisplayPort video: two pixels per clock, and the input's link flags in
// the block status.
#include "device/connection/Connection_TRV04_Video.h"

namespace trv::dev {

class Hardware_TRV04_DP;

class Connection_TRV04_DP_Video final : public Connection_TRV04_Video {
public:
    explicit Connection_TRV04_DP_Video(CaptureDevice* device);
    ~Connection_TRV04_DP_Video() override;

protected:
    int InputInit() override;
    unsigned InputStatusBits() override;

private:
    // Null for a card without hardware behind it (nothing to drive).
    Hardware_TRV04_DP* InputHardware() const;
};

}  // namespace trv::dev
