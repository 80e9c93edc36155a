#include "device/connection/Connection_TRV04_D2LVDS_Video.h"

namespace trv::dev {

Connection_TRV04_D2LVDS_Video::Connection_TRV04_D2LVDS_Video(CaptureDevice* device, int inputType)
    : Connection_TRV04_DLVDS_Video(device, inputType)
{
}

Connection_TRV04_D2LVDS_Video::~Connection_TRV04_D2LVDS_Video() = default;

}  // namespace trv::dev
