#include "device/connection/Connection_TRV04_DP_Video.h"

#include "device/hardware/VideoCardPort.h"
#include "device/hardware/Hardware_TRV04.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

namespace trv::dev {

Connection_TRV04_DP_Video::Connection_TRV04_DP_Video(CaptureDevice* device)
    : Connection_TRV04_Video(device, INPUT_TYPE_DP)
{
}

Hardware_TRV04_DP* Connection_TRV04_DP_Video::InputHardware() const
{
    return dynamic_cast<Hardware_TRV04_DP*>(Port(0).Hardware());
}

Connection_TRV04_DP_Video::~Connection_TRV04_DP_Video() = default;

int Connection_TRV04_DP_Video::InputInit()
{
    Hardware_TRV04_DP* hardware = InputHardware();
    if (!hardware)
        return 0;
    CaptureFormat format;
    format.pixelFormat = PIXEL_FORMAT_RGB24;
    hardware->SetPixelFormat(format);
    hardware->SetPixelsPerClock(2);
    return 0;
}

unsigned Connection_TRV04_DP_Video::InputStatusBits()
{
    auto* hardware = InputHardware();
    return hardware ? static_cast<unsigned>(hardware->LinkFlags()) : 0;
}

}  // namespace trv::dev
