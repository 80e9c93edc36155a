#include "device/connection/Connection_TRV04_KSTO_Video.h"

#include "device/connection/HotPlugPulse.h"
#include "device/hardware/VideoCardPort.h"
#include "device/hardware/Hardware_TRV04.h"
#include "trvapi32_errors.h"

namespace trv::dev {

Connection_TRV04_KSTO_Video::Connection_TRV04_KSTO_Video(CaptureDevice* device, int inputType, bool dviConnector)
    : Connection_TRV04_Video(device, inputType), dviConnector_(dviConnector)
{
}

Connection_TRV04_KSTO_Video::~Connection_TRV04_KSTO_Video() = default;

Hardware_TRV04_KSTO* Connection_TRV04_KSTO_Video::InputHardware() const
{
    return dynamic_cast<Hardware_TRV04_KSTO*>(Port(0).Hardware());
}

void Connection_TRV04_KSTO_Video::SetHotPlugLow(Hardware_TRV04_KSTO* hardware, bool low) const
{
    hardware->SetHotPlugLow(dviConnector_, low);
}

int Connection_TRV04_KSTO_Video::InputInit()
{
    // The processor routes its link measurements by this byte; a failed
    // write shows later as missing link status, not as a failed open.
    Hardware_TRV04_KSTO* hardware = InputHardware();
    if (hardware)
        hardware->SelectMeasuredInput(dviConnector_);
    return 0;
}

unsigned Connection_TRV04_KSTO_Video::InputStatusBits()
{
    auto* hardware = InputHardware();
    return hardware ? static_cast<unsigned>(hardware->LinkFlags()) : 0;
}

int Connection_TRV04_KSTO_Video::HpdPulse(int milliseconds)
{
    Hardware_TRV04_KSTO* hardware = InputHardware();
    if (!hardware)
        return ERR_NOT_SUPPORTED;
    return PulseHotPlug(milliseconds, [this, hardware](bool low) { SetHotPlugLow(hardware, low); });
}

int Connection_TRV04_KSTO_Video::HpdHigh()
{
    Hardware_TRV04_KSTO* hardware = InputHardware();
    if (!hardware)
        return ERR_NOT_SUPPORTED;
    SetHotPlugLow(hardware, false);
    return 0;
}

int Connection_TRV04_KSTO_Video::HpdLow()
{
    Hardware_TRV04_KSTO* hardware = InputHardware();
    if (!hardware)
        return ERR_NOT_SUPPORTED;
    SetHotPlugLow(hardware, true);
    return 0;
}

}  // namespace trv::dev
