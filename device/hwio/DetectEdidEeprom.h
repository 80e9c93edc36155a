#pragma once
#include <memory>

#include "device/hwio/Class_I2C_Device.h"

namespace trv::dev {

// Which EEPROM answers on the bus: a CAT24C208 acknowledges a read of its
// configuration register (0x63), an AT24C04 does not. Returns 0 with out set,
// or a master code with out empty.
int DetectEdidEeprom(HWIO_I2C* bus, HWIO_IRQ* requestBits, std::unique_ptr<Class_I2C_Device_24C_Series>& out);

}  // namespace trv::dev
