#include "device/connection/Connection_TRV04_QLVDS_Video.h"

namespace trv::dev {

Connection_TRV04_QLVDS_Video::Connection_TRV04_QLVDS_Video(CaptureDevice* device, int inputType)
    : Connection_TRV04_DLVDS_Video(device, inputType)
{
}

Connection_TRV04_QLVDS_Video::~Connection_TRV04_QLVDS_Video() = default;

}  // namespace trv::dev
