#pragma once
#include "device/core/DeviceModelFactory.h"

namespace trv::dev {

// The factory of the cards found through the bridge kit: the physical and
// virtual devices of the card models this library knows.
DeviceModelFactory& DefaultDeviceModelFactory() noexcept;

}  // namespace trv::dev
