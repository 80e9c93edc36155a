#include "device/connection/Connection_TRV04_KSTO_Video.h"

#include "device/connection/HotPlugPulse.h"
#include "device/connection/VideoCardPort.h"
#include "device/hardware/Hardware_TRV04.h"
#include "trvapi32_errors.h"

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
    if (dviConnector_)
        hardware->vidIn.SetDviHotPlug(low);
    else
        hardware->vidIn.SetHdmiHotPlug(low);
}

int Connection_TRV04_KSTO_Video::InputInit()
{
    // The processor routes its link measurements by this byte; a failed
    // write shows later as missing link status, not as a failed open.
    Hardware_TRV04_KSTO* hardware = InputHardware();
    if (hardware)
        hardware->nios->WriteControl(dviConnector_ ? 1 : 0);
    return 0;
}

unsigned Connection_TRV04_KSTO_Video::InputStatusBits()
{
    auto* hardware = InputHardware();
    return hardware ? static_cast<unsigned>(hardware->vidIn.GetLinkFlags()) : 0;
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
