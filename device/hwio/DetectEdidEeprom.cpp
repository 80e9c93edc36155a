#include "device/hwio/DetectEdidEeprom.h"

namespace trv::dev {

int DetectEdidEeprom(HWIO_I2C* bus, HWIO_IRQ* requestBits, std::unique_ptr<Class_I2C_Device_24C_Series>& out)
{
    out.reset();
    bus->Reset();
    int rc = bus->Start();
    if (rc < 0)
        return rc;
    if (bus->WriteByte(0x63) < 0) {
        bus->Stop();
        bus->Enable();
        out = std::make_unique<Class_I2C_Device_AT24C04>(bus, requestBits);
        return 0;
    }
    uint8_t ignored = 0;
    if ((rc = bus->ReadByte(ignored)) < 0)
        return rc;
    if ((rc = bus->Nack()) < 0)
        return rc;
    bus->Stop();
    bus->Enable();
    out = std::make_unique<Class_I2C_Device_CAT24C208>(bus, requestBits);
    return 0;
}

}  // namespace trv::dev
