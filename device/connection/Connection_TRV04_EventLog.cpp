#include "device/connection/Connection_TRV04_EventLog.h"

#include "device/connection/CaptureCard.h"
#include "device/connection/PropertyChecker.h"
#include "device/hardware/VideoCardPort.h"
#include "device/core/EException.h"
#include "trvapi32_errors.h"

namespace trv::dev {

Connection_TRV04_EventLog::Connection_TRV04_EventLog(CaptureDevice* device) : Connection_TRV(device)
{
    AddPropertyTable(kEventLogProperties);
}

int Connection_TRV04_EventLog::Open()
{
    return 0;
}

int Connection_TRV04_EventLog::GroupIo(int group, bool commit)
{
    if (group == PROP_GROUP_FORMAT)
        return 0;
    return Connection_TRV::GroupIo(group, commit);
}

int Connection_TRV04_EventLog::TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode)
{
    switch (property.id) {
        case PROP_BLOCK_SIZE:
            WritePropertyValue(property, buffer, 0, kBlockSize);
            return 0;
        case PROP_SIGNAL_PRESENT: {
            VideoCardPort* port = Card(0).VideoPort();
            if (!port)
                throw EException(ERR_DEVICE_NOT_OPEN);
            WritePropertyValue(property, buffer, 0, port->IsLocked() ? 1 : 0);
            return 0;
        }
        default:
            return Connection_TRV::TransferProperty(property, size, buffer, mode);
    }
}

}  // namespace trv::dev
