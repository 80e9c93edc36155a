#include "device/system/DeviceModelFactory.h"
#include "device/virtual/VirtualDevice_TRV04.h"

#include "device/discovery/SystemDeviceEnumerator.h"
#include "device/physical/PhysicalDevice_TRV04.h"

namespace {

// The cards found on the bus through the bridge kit.
class CardModelFactory final : public DeviceModelFactory {
public:
    std::unique_ptr<DeviceEnumerator> CreateEnumerator(int index, const FoundCallback& onFound) override
    {
        auto callback = [onFound](SystemDevice* device) { return onFound(*device); };
        switch (index) {
            case 0:
                return std::make_unique<SystemDeviceEnumerator_Plx>(callback);
            case 1:
                return std::make_unique<SystemDeviceEnumerator_Jungo>(callback);
            default:
                return nullptr;
        }
    }

    std::unique_ptr<CardDevice> CreatePhysicalDevice(FoundDevice& found) override
    {
        auto* device = dynamic_cast<SystemDevice*>(&found);
        if (device == nullptr)
            return nullptr;
        switch (device->record.deviceType) {
            case DEVICE_TYPE_LVDS:
                return std::make_unique<PhysicalDevice_TRV04_LVDS>(device);
            case DEVICE_TYPE_HDMI_DVI:
                return std::make_unique<PhysicalDevice_TRV04_KSTO>(device);
            case DEVICE_TYPE_DP:
                return std::make_unique<PhysicalDevice_TRV04_DP>(device);
            default:
                return nullptr;
        }
    }

    std::unique_ptr<ApiCard> CreateVirtualDevice(int deviceType, CardRole role) override
    {
        return CreateVirtualDevice_TRV04(deviceType, role);
    }
};

}  // namespace

DeviceModelFactory& DefaultDeviceModelFactory() noexcept
{
    static CardModelFactory factory;
    return factory;
}
