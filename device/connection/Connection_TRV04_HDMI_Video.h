#pragma once
// HDMI video of the HDMI/DVI card.
#include "device/connection/Connection_TRV04_KSTO_Video.h"

namespace trv::dev {

class Connection_TRV04_HDMI_Video final : public Connection_TRV04_KSTO_Video {
public:
    explicit Connection_TRV04_HDMI_Video(CaptureDevice* device);
};

}  // namespace trv::dev
