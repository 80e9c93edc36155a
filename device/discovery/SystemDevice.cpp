#include "device/discovery/SystemDevice.h"

#include "trvapi32_errors.h"

SystemDevice::SystemDevice(const std::string& name, int32_t recordSize, bool probed)
    : name(name), probed(probed), shared_(std::make_unique<SharedObject>(name, recordSize))
{
}

SystemDevice::~SystemDevice() = default;

int SystemDevice::WriteShared()
{
    uint8_t* rec = nullptr;
    shared_->LockRecord(&rec);
    record.Encode(rec);
    capabilities.Encode(rec + DeviceRecord::kSize);
    shared_->UnlockRecord(&rec);
    return 0;
}

int SystemDevice::ReadShared()
{
    uint8_t* rec = nullptr;
    shared_->LockRecord(&rec);
    record = DeviceRecord::Decode(rec);
    capabilities = DeviceCapabilities::Decode(rec + DeviceRecord::kSize);
    shared_->UnlockRecord(&rec);
    return 0;
}

int SystemDevice::Claim()
{
    if (claimed)
        return ERR_DEVICE_ALREADY_OPEN;
    if (!shared_->Claim(0))
        return ERR_DEVICE_ALREADY_OPEN;
    claimed = true;
    return 0;
}

int SystemDevice::Release()
{
    if (!claimed)
        return ERR_DEVICE_NOT_OPEN;
    shared_->Release(0);
    claimed = false;
    return 0;
}

int SystemDevice::Reset()
{
    return ERR_NOT_SUPPORTED;
}
int SystemDevice::DmaRead(void*, int)
{
    return ERR_NOT_SUPPORTED;
}
int SystemDevice::UpdateFirmware(const char*)
{
    return ERR_NOT_SUPPORTED;
}
int SystemDevice::Probe()
{
    return 0;
}
