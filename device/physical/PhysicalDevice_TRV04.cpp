#include "device/physical/PhysicalDevice_TRV04.h"

#include "device/hardware/Hardware_TRV04.h"
#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

int PhysicalDevice_TRV04_DP::CreateHardware(std::unique_ptr<Hardware_TRV>* out)
{
    *out = std::make_unique<Hardware_TRV04_DP>(GetSystemDevice());
    return 0;
}

void PhysicalDevice_TRV04_DP::SettleAfterReset()
{
    trv::SleepMs(kSettleMs);
}

int PhysicalDevice_TRV04_DP::GetModelInfo(int id, int size, void* out)
{
    switch (id) {
        case CARD_INFO_DP_8:
            return 0;
        case CARD_INFO_DP_9:
            return PutInt(1, size, out);
        case CARD_INFO_DP_10:
            return PutInt(0, size, out);
        default:
            return ERR_INVALID_PARAMETER;
    }
}

int PhysicalDevice_TRV04_KSTO::CreateHardware(std::unique_ptr<Hardware_TRV>* out)
{
    *out = std::make_unique<Hardware_TRV04_KSTO>(GetSystemDevice());
    return 0;
}

void PhysicalDevice_TRV04_KSTO::SettleAfterReset()
{
    trv::SleepMs(kSettleMs);
}

int PhysicalDevice_TRV04_LVDS::CreateHardware(std::unique_ptr<Hardware_TRV>* out)
{
    *out = std::make_unique<Hardware_TRV04_LVDS>(GetSystemDevice());
    return 0;
}

void PhysicalDevice_TRV04_LVDS::SettleAfterReset()
{
    trv::SleepMs(kSettleMs);
}
