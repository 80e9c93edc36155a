#include "device/virtual/VirtualDevice_TRV04.h"

#include "device/virtual/Input_TRV04.h"

namespace trv::dev {

namespace {

constexpr int kTypeLvds = 2;
constexpr int kTypeHdmiDvi = 3;
constexpr int kTypeDisplayPort = 4;

}  // namespace

VirtualDevice_TRV04_DP::VirtualDevice_TRV04_DP() : VirtualDevice_TRV(kTypeDisplayPort) {}

void VirtualDevice_TRV04_DP::CreateInputs()
{
    AddInput(std::make_unique<Input_TRV04_DP>(this));
}

VirtualDevice_TRV04_KSTO::VirtualDevice_TRV04_KSTO() : VirtualDevice_TRV(kTypeHdmiDvi) {}

void VirtualDevice_TRV04_KSTO::CreateInputs()
{
    AddInput(std::make_unique<Input_TRV04_HDMI>(this));
    AddInput(std::make_unique<Input_TRV04_DVI>(this));
}

VirtualDevice_TRV04_LVDS::VirtualDevice_TRV04_LVDS() : VirtualDevice_TRV(kTypeLvds) {}

void VirtualDevice_TRV04_LVDS::CreateInputs()
{
    AddInput(std::make_unique<Input_TRV04_DLVDS>(this));
    AddInput(std::make_unique<Input_TRV04_SLVDS>(this));
}

VirtualDevice_TRV04_LVDS_CA::VirtualDevice_TRV04_LVDS_CA() : VirtualDevice_TRV(kTypeLvds) {}

void VirtualDevice_TRV04_LVDS_CA::CreateInputs()
{
    if (GetCardCount() == 2) {
        AddInput(std::make_unique<Input_TRV04_QLVDS>(this));
        AddInput(std::make_unique<Input_TRV04_D2LVDS>(this));
        SetType(CARD_TYPE_LVDS_ARRAY2);
    } else if (GetCardCount() == 4) {
        AddInput(std::make_unique<Input_TRV04_OLVDS>(this));
        AddInput(std::make_unique<Input_TRV04_Q2LVDS>(this));
        SetType(CARD_TYPE_LVDS_ARRAY4);
    }
    AddInput(std::make_unique<Input_TRV04_DLVDS>(this));
    AddInput(std::make_unique<Input_TRV04_SLVDS>(this));
}

std::unique_ptr<VirtualDevice_TRV> CreateVirtualDevice_TRV04(int deviceType, CardRole role)
{
    switch (deviceType) {
        case kTypeDisplayPort:
            return std::make_unique<VirtualDevice_TRV04_DP>();
        case kTypeHdmiDvi:
            return std::make_unique<VirtualDevice_TRV04_KSTO>();
        case kTypeLvds:
            if (role == CARD_ROLE_MASTER)
                return std::make_unique<VirtualDevice_TRV04_LVDS_CA>();
            return std::make_unique<VirtualDevice_TRV04_LVDS>();
        default:
            return nullptr;
    }
}

}  // namespace trv::dev
