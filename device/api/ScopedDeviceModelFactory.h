#pragma once
#include "device/core/DeviceModelFactory.h"

namespace trv::dev {

// The factory the next system manager of the API uses: the card model's
// factory unless a test installs its own. The caller keeps ownership;
// nullptr restores the default.
DeviceModelFactory* SetDeviceModelFactory(DeviceModelFactory* factory) noexcept;
DeviceModelFactory& CurrentDeviceModelFactory() noexcept;

class ScopedDeviceModelFactory {
public:
    explicit ScopedDeviceModelFactory(DeviceModelFactory* factory) noexcept : old_(SetDeviceModelFactory(factory)) {}
    ~ScopedDeviceModelFactory() { SetDeviceModelFactory(old_); }
    ScopedDeviceModelFactory(const ScopedDeviceModelFactory&) = delete;
    ScopedDeviceModelFactory& operator=(const ScopedDeviceModelFactory&) = delete;

private:
    DeviceModelFactory* old_;
};

}  // namespace trv::dev
