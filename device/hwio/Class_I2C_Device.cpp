#include "device/hwio/Class_I2C_Device.h"

#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

namespace trv::dev {

int Class_I2C_Device::WriteRegisters(uint8_t address, uint8_t reg, const uint8_t* data, int count)
{
    bus->Reset();
    int rc = bus->Start();
    if (rc < 0)
        return rc;
    auto send = [this](uint8_t b) {
        int r = bus->WriteByte(b);
        if (r < 0)
            bus->Stop();
        return r;
    };
    if ((rc = send(address & 0xFE)) < 0)
        return rc;
    if ((rc = send(reg)) < 0)
        return rc;
    for (int i = 0; i < count; ++i)
        if ((rc = send(data[i])) < 0)
            return rc;
    bus->Stop();
    trv::SleepMs(5);
    return 0;
}

int Class_I2C_Device::ReadRegisters(uint8_t address, uint8_t reg, uint8_t* buffer, int count)
{
    bus->Reset();
    int rc = bus->Start();
    if (rc < 0)
        return rc;
    auto fail = [this](int r) {
        bus->Stop();
        return r;
    };
    if ((rc = bus->WriteByte(address & 0xFE)) < 0)
        return fail(rc);
    if ((rc = bus->WriteByte(reg)) < 0)
        return fail(rc);
    bus->RepeatedStart();
    if ((rc = bus->WriteByte(address | 1)) < 0)
        return fail(rc);
    for (int i = 0; i < count; ++i) {
        if ((rc = bus->ReadByte(buffer[i])) < 0)
            return fail(rc);
        if (i == count - 1)
            bus->Nack();
        else
            bus->Ack();
    }
    bus->Stop();
    return 0;
}

int Class_I2C_Device_AT24C04::WriteBlock(int block, const uint8_t* data)
{
    if (!data)
        return ERR_INVALID_PARAMETER;
    if (block < 0 || block > 1)
        return ERR_UNSUPPORTED_EDID_BLOCK;
    for (int page = 0; page < 8; ++page) {
        int rc = WriteRegisters(0xA0, static_cast<uint8_t>(128 * (block & 1) + 16 * page), data + 16 * page, 16);
        if (rc < 0)
            return rc;
    }
    return 0;
}

int Class_I2C_Device_AT24C04::ReadBlock(int block, uint8_t* buffer)
{
    if (!buffer)
        return ERR_INVALID_PARAMETER;
    if (block < 0 || block > 1)
        return ERR_UNSUPPORTED_EDID_BLOCK;
    return ReadRegisters(0xA0, static_cast<uint8_t>(128 * (block & 1)), buffer, 128);
}

int Class_I2C_Device_CAT24C208::AddressBlock(int block, uint8_t offset)
{
    int rc = bus->Start();
    if (rc < 0)
        return rc;
    auto send = [this](uint8_t b) {
        int r = bus->WriteByte(b);
        if (r < 0)
            bus->Stop();
        return r;
    };
    if (block > 1) {
        if ((rc = send(0x60)) < 0)
            return rc;
        if ((rc = send(static_cast<uint8_t>(block / 2))) < 0)
            return rc;
        if ((rc = bus->RepeatedStart()) < 0) {
            bus->Stop();
            return rc;
        }
    }
    if ((rc = send(0xA0)) < 0)
        return rc;
    return send(offset);
}

int Class_I2C_Device_CAT24C208::WriteBlock(int block, const uint8_t* data)
{
    if (!data)
        return ERR_INVALID_PARAMETER;
    if (block < 0 || block >= blockCount)
        return ERR_UNSUPPORTED_EDID_BLOCK;
    const uint8_t enable = 0x0E;
    int rc = WriteRegisters(0x62, 0, &enable, 1);
    trv::SleepMs(50);
    if (rc < 0)
        return rc;
    for (int page = 0; page < 8; ++page) {
        rc = AddressBlock(block, static_cast<uint8_t>(128 * (block & 1) + 16 * page));
        if (rc < 0)
            return rc;
        for (int i = 0; i < 16; ++i) {
            rc = bus->WriteByte(data[16 * page + i]);
            if (rc < 0) {
                bus->Stop();
                return rc;
            }
        }
        bus->Stop();
        trv::SleepMs(50);
    }
    const uint8_t disable = 0x06;
    rc = WriteRegisters(0x62, 0, &disable, 1);
    trv::SleepMs(50);
    return rc;
}

int Class_I2C_Device_CAT24C208::ReadBlock(int block, uint8_t* buffer)
{
    if (!buffer)
        return ERR_INVALID_PARAMETER;
    if (block < 0 || block >= blockCount)
        return ERR_UNSUPPORTED_EDID_BLOCK;
    bus->Reset();
    int rc = AddressBlock(block, static_cast<uint8_t>(128 * (block & 1)));
    if (rc < 0)
        return rc;
    auto fail = [this](int r) {
        bus->Stop();
        return r;
    };
    if ((rc = bus->RepeatedStart()) < 0)
        return fail(rc);
    if ((rc = bus->WriteByte(0xA1)) < 0)
        return fail(rc);
    for (int i = 0; i < 128; ++i) {
        if ((rc = bus->ReadByte(buffer[i])) < 0)
            return fail(rc);
        rc = i == 127 ? bus->Nack() : bus->Ack();
        if (rc < 0)
            return fail(rc);
    }
    bus->Stop();
    trv::SleepMs(50);
    return 0;
}

}  // namespace trv::dev
