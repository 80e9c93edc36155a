#include "device/pci/SystemDevice.h"

#include "device/core/EException.h"
#include "trvapi32_errors.h"

namespace trv::dev {

SystemDevice::SystemDevice(const std::string& name, int32_t recordSize, bool probed)
    : SystemDevice(name, std::make_unique<SharedObject>(name, recordSize), probed)
{
}

SystemDevice::SystemDevice(const std::string& name, std::unique_ptr<SharedObject> shared, bool probed)
    : name(name), probed(probed), shared_(std::move(shared))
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
    DecodeShared(shared_->ReadRecord());
    return 0;
}

void SystemDevice::DecodeShared(const std::vector<uint8_t>& published)
{
    if (published.size() < size_t(kBaseRecordSize))
        return;
    record = DeviceRecord::Decode(published.data());
    capabilities = DeviceCapabilities::Decode(published.data() + DeviceRecord::kSize);
}

int SystemDevice::Claim()
{
    if (claimed)
        return ERR_DEVICE_ALREADY_OPEN;
    try {
        if (!shared_->Claim(0))
            return ERR_DEVICE_ALREADY_OPEN;
    } catch (const EException& e) {
        return e.code;  // -25: another process sits in the card's lock
    }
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

}  // namespace trv::dev
