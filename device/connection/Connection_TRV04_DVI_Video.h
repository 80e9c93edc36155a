#pragma once
// DVI video of the HDMI/DVI card.
#include "device/connection/Connection_TRV04_KSTO_Video.h"

namespace trv::dev {

class Connection_TRV04_DVI_Video final : public Connection_TRV04_KSTO_Video {
public:
    explicit Connection_TRV04_DVI_Video(CaptureDevice* device);
};

}  // namespace trv::dev
