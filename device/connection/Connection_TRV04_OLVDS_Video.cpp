#include "device/connection/Connection_TRV04_OLVDS_Video.h"

namespace trv::dev {

Connection_TRV04_OLVDS_Video::Connection_TRV04_OLVDS_Video(CaptureDevice* device, int inputType)
    : Connection_TRV04_QLVDS_Video(device, inputType)
{
}

Connection_TRV04_OLVDS_Video::~Connection_TRV04_OLVDS_Video() = default;

}  // namespace trv::dev
