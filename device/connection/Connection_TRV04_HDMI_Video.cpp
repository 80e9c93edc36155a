#include "device/connection/Connection_TRV04_HDMI_Video.h"

#include "trvapi32.h"

namespace trv::dev {

Connection_TRV04_HDMI_Video::Connection_TRV04_HDMI_Video(CaptureDevice* device)
    : Connection_TRV04_KSTO_Video(device, INPUT_TYPE_HDMI, false)
{
}

}  // namespace trv::dev
