#include "device/connection/Connection_TRV04_DLVDS_Video.h"

#include "device/hardware/Hardware_TRV04.h"

Connection_TRV04_DLVDS_Video::Connection_TRV04_DLVDS_Video(CaptureDevice* device, int inputType)
    : Connection_TRV04_SLVDS_Video(device, inputType)
{
}

Connection_TRV04_DLVDS_Video::~Connection_TRV04_DLVDS_Video() = default;

bool Connection_TRV04_DLVDS_Video::InputCheck()
{
    Hardware_TRV& master = CardHardware(0);
    const uint64_t limit = master.systemDevice->capabilities.maxPixelClock;
    // The measured clock is per link; both links reach the card.
    const uint64_t needed = 2 * static_cast<uint64_t>(master.imf.GetPixelClock());
    return limit != 0 && limit < needed;
}
