#pragma once
#include <cstdint>

#include "device/hwio/HWIO_I2C.h"
#include "device/hwio/HWIO_IRQ.h"

namespace trv::dev {

// One device on one I2C bus. The bus and the request bits belong to the
// card's hardware object; a device never outlives it.
class Class_I2C_Device {
public:
    Class_I2C_Device(HWIO_I2C* bus, HWIO_IRQ* requestBits) : bus(bus), requestBits(requestBits) {}
    virtual ~Class_I2C_Device() = default;

    // Tell the card processor to keep off the bus (request bit = bus number).
    void RequestBus() { requestBits->Request(static_cast<unsigned>(bus->busNumber)); }
    void ReleaseBus() { requestBits->Release(static_cast<unsigned>(bus->busNumber)); }

    // 0 or a master code; ends with a stop and a 5 ms write-cycle wait.
    int WriteRegisters(uint8_t address, uint8_t reg, const uint8_t* data, int count);
    // 0 or a master code.
    int ReadRegisters(uint8_t address, uint8_t reg, uint8_t* buffer, int count);

    HWIO_I2C* bus;
    HWIO_IRQ* requestBits;
};

// An EDID EEPROM: blockCount blocks of 128 bytes.
class Class_I2C_Device_24C_Series : public Class_I2C_Device {
public:
    Class_I2C_Device_24C_Series(HWIO_I2C* bus, HWIO_IRQ* requestBits, int blockCount)
        : Class_I2C_Device(bus, requestBits), blockCount(blockCount)
    {
    }
    virtual int WriteBlock(int block, const uint8_t* data) = 0;
    virtual int ReadBlock(int block, uint8_t* buffer) = 0;

    const int blockCount;
};

class Class_I2C_Device_AT24C04 final : public Class_I2C_Device_24C_Series {
public:
    Class_I2C_Device_AT24C04(HWIO_I2C* bus, HWIO_IRQ* requestBits) : Class_I2C_Device_24C_Series(bus, requestBits, 2) {}
    // -2 for null data, -14 for a block above 1.
    int WriteBlock(int block, const uint8_t* data) override;
    int ReadBlock(int block, uint8_t* buffer) override;
};

class Class_I2C_Device_CAT24C208 final : public Class_I2C_Device_24C_Series {
public:
    Class_I2C_Device_CAT24C208(HWIO_I2C* bus, HWIO_IRQ* requestBits) : Class_I2C_Device_24C_Series(bus, requestBits, 4)
    {
    }
    // Blocks 0 to 3 (block b in segment b / 2 at offset 128 * (b & 1)).
    int WriteBlock(int block, const uint8_t* data) override;
    int ReadBlock(int block, uint8_t* buffer) override;

private:
    // Start, then the segment pointer for the upper blocks, then the memory
    // address of the block's offset.
    int AddressBlock(int block, uint8_t offset);
};

}  // namespace trv::dev
