#include "device/connection/Connection_TRV04_DVI_Video.h"

#include "trvapi32.h"

namespace trv::dev {

Connection_TRV04_DVI_Video::Connection_TRV04_DVI_Video(CaptureDevice* device)
    : Connection_TRV04_KSTO_Video(device, INPUT_TYPE_DVI, true)
{
}

}  // namespace trv::dev
