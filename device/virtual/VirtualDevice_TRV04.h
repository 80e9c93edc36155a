#pragma once
// The four virtual device classes, by card kind.
#include "device/core/DeviceModelFactory.h"
#include "device/virtual/VirtualDevice_TRV.h"

#include <memory>

namespace trv::dev {

class VirtualDevice_TRV04_DP final : public VirtualDevice_TRV {
public:
    VirtualDevice_TRV04_DP();
    void CreateInputs() override;
};

// HDMI/DVI card.
class VirtualDevice_TRV04_KSTO final : public VirtualDevice_TRV {
public:
    VirtualDevice_TRV04_KSTO();
    void CreateInputs() override;
};

// A single LVDS card.
class VirtualDevice_TRV04_LVDS final : public VirtualDevice_TRV {
public:
    VirtualDevice_TRV04_LVDS();
    void CreateInputs() override;
};

// An LVDS master card with its slaves: two or four cards gain the wide
// inputs and the array type.
class VirtualDevice_TRV04_LVDS_CA final : public VirtualDevice_TRV {
public:
    VirtualDevice_TRV04_LVDS_CA();
    void CreateInputs() override;
};

// The API card for a master or single card of a card type; null for a type
// that has none.
std::unique_ptr<VirtualDevice_TRV> CreateVirtualDevice_TRV04(int deviceType, CardRole role);

}  // namespace trv::dev
