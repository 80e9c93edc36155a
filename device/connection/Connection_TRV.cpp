#include "device/connection/Connection_TRV.h"

#include "device/connection/CaptureCard.h"
#include "device/connection/CaptureDevice.h"
#include "device/connection/PropertyChecker.h"
#include "trvapi32_errors.h"

#include <cstdio>
#include <cstring>

namespace trv::dev {

Connection_TRV::Connection_TRV(CaptureDevice* device) : device_(device)
{
    AddPropertyTable(kBaseProperties);
}

Connection_TRV::~Connection_TRV() = default;

void Connection_TRV::AddPropertyTable(PropertyTable table)
{
    tables_.insert(tables_.begin(), table);
    values_.AddTable(table);
}

int Connection_TRV::CardCount() const
{
    return device_->ActiveCardCount();
}

CaptureCard& Connection_TRV::Card(int index) const
{
    return *device_->GetCaptureCard(index);
}

int Connection_TRV::StartCapture()
{
    MutexRequest lock(&captureLock_);
    if (started_)
        return ERR_CAPTURE_ALREADY_STARTED;
    const int result = StartCaptureImpl();
    if (result >= 0)
        started_ = true;
    return result;
}

int Connection_TRV::GetBlock(int size, void* buffer, int* status, int* frameInfo)
{
    MutexRequest lock(&captureLock_);
    if (!buffer)
        return ERR_INVALID_PARAMETER;
    if (!started_)
        return ERR_CAPTURE_NOT_STARTED;
    int localStatus = 0;
    int localFrameInfo = 0;
    const int result = GetBlockImpl(size, buffer, &localStatus, &localFrameInfo);
    if (status)
        *status = localStatus;
    if (frameInfo)
        *frameInfo = localFrameInfo;
    return result;
}

int Connection_TRV::StopCapture()
{
    MutexRequest lock(&captureLock_);
    if (!started_)
        return ERR_CAPTURE_NOT_STARTED;
    const int result = StopCaptureImpl();
    if (result >= 0)
        started_ = false;
    return result;
}

int Connection_TRV::HpdPulse(int)
{
    return ERR_NOT_SUPPORTED;
}
int Connection_TRV::HpdHigh()
{
    return ERR_NOT_SUPPORTED;
}
int Connection_TRV::HpdLow()
{
    return ERR_NOT_SUPPORTED;
}
int Connection_TRV::CompareFrame(int, int, const void*, const void*, void*)
{
    return ERR_NOT_SUPPORTED;
}
int Connection_TRV::StartCaptureImpl()
{
    return ERR_NOT_SUPPORTED;
}
int Connection_TRV::GetBlockImpl(int, void*, int*, int*)
{
    return ERR_NOT_SUPPORTED;
}
int Connection_TRV::StopCaptureImpl()
{
    return ERR_NOT_SUPPORTED;
}
int Connection_TRV::GroupIo(int, bool)
{
    return ERR_INVALID_PROPERTY_GROUP;
}

int Connection_TRV::PropertyIo(int id, int size, void* buffer, int mode)
{
    const PropertyDescriptor* property = FindProperty(tables_, id);
    if (!property)
        return ERR_INVALID_PROPERTY;
    const PropertyCheck check = CheckPropertyCall(*property, size, buffer, mode, CardCount());
    if (check.done)
        return check.result;
    return TransferProperty(*property, size, buffer, mode);
}

int Connection_TRV::TransferProperty(const PropertyDescriptor& property, int size, void* buffer, int mode)
{
    if (property.Stored())
        return values_.Transfer(property, size, buffer, mode, CardCount());
    if (property.id == PROP_TIMER) {
        WritePropertyValue(property, buffer, 0, static_cast<int32_t>(Card(0).ReadTimer()));
        return 0;
    }
    // A row a class lists but does not serve.
    return ERR_INVALID_PROPERTY;
}

void Connection_TRV::DumpRegisters(int kind, unsigned groupMask, char* text, int textSize)
{
    if (kind != 1 || !text || textSize <= 0)
        return;
    text[0] = '\0';
    for (int i = 0; i < device_->GetCardCount(); ++i) {
        const int used = static_cast<int>(std::strlen(text));
        const int room = textSize - used;
        CaptureCard& card = *device_->GetCaptureCard(i);
        const int header = std::snprintf(text + used, static_cast<std::size_t>(room), "Device=%s (%s)\n",
                                         card.SerialNumber().c_str(), card.ProductName().c_str());
        // A header that does not fit ends the dump; snprintf kept the text terminated.
        if (header < 0 || header >= room)
            return;
        card.DumpRegisters(groupMask, text + used + header, room - header);
        text[textSize - 1] = '\0';
    }
}

}  // namespace trv::dev
