#pragma once
#include "device/core/DeviceModel.h"

#include <functional>
#include <memory>

namespace trv::dev {

// Card roles: the fifth character of a card's serial number.
enum CardRole : char {
    CARD_ROLE_MASTER = 'M',
    CARD_ROLE_SLAVE = 'S',
    CARD_ROLE_SINGLE = 'F',
};

// Makes the parts of a device model. The system manager asks it for the
// discovery back ends in order, a physical device for every card found and
// an API card for every master and single card.
class DeviceModelFactory {
public:
    // Called by an enumerator for each device it holds; true keeps the
    // device (a physical device was made for it).
    using FoundCallback = std::function<bool(FoundDevice&)>;

    virtual ~DeviceModelFactory() = default;
    // The index-th back end (0, 1, ...), which discovers while being created
    // and calls onFound for each device; null when there are no more.
    virtual std::unique_ptr<DeviceEnumerator> CreateEnumerator(int index, const FoundCallback& onFound) = 0;
    // Called only for the card types 2, 3 and 4.
    virtual std::unique_ptr<CardDevice> CreatePhysicalDevice(FoundDevice& device) = 0;
    // For a master or a single card of a card type 2, 3 or 4; null for a
    // type the factory does not know.
    virtual std::unique_ptr<ApiCard> CreateVirtualDevice(int deviceType, CardRole role) = 0;
};

}  // namespace trv::dev
