#include "device/api/ScopedDeviceModelFactory.h"

#include "device/api/DefaultDeviceModelFactory.h"

#include <atomic>

namespace trv::dev {

namespace {

std::atomic<DeviceModelFactory*> g_factory{nullptr};

}  // namespace

DeviceModelFactory* SetDeviceModelFactory(DeviceModelFactory* factory) noexcept
{
    return g_factory.exchange(factory);
}

DeviceModelFactory& CurrentDeviceModelFactory() noexcept
{
    if (DeviceModelFactory* f = g_factory.load())
        return *f;
    return DefaultDeviceModelFactory();
}

}  // namespace trv::dev
