#include "device/hwio/HWIO_I2C.h"

#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

int HWIO_I2C::WaitReady()
{
    for (int i = 0; i < 10000; ++i)
        if (Read(kStatus) & 0xE0)
            return 0;
    for (int i = 0; i < 2000; ++i) {
        trv::SleepMs(1);
        if (Read(kStatus) & 0xE0)
            return 0;
    }
    return ERR_HW_TIMEOUT;
}

void HWIO_I2C::Reset()
{
    MutexRequest lock(&mutex);
    Write(kCommand, 0x80);
    Write(kResetValue, 0x50);
    Write(kControl, 1);
    EnableLocked();
}

int HWIO_I2C::Enable()
{
    MutexRequest lock(&mutex);
    return EnableLocked();
}

int HWIO_I2C::EnableLocked()
{
    Write(kStatus, 0xC0);
    Write(kControl, 3);
    int rc = WaitReady();
    if (rc < 0)
        return rc;
    uint32_t status = Read(kStatus);
    Write(kStatus, 0x40);
    return (status & 0x40) ? 0 : ERR_HW_NOT_READY;
}

int HWIO_I2C::Start()
{
    MutexRequest lock(&mutex);
    Write(kCommand, 0x01);
    int rc = WaitReady();
    if (rc < 0)
        return rc;
    uint32_t status = Read(kStatus);
    Write(kStatus, 0x80);
    if (status != kStatusDone)
        return ERR_HW_CONFLICT;
    Write(kStatus, 0x40);
    return 0;
}

int HWIO_I2C::SimpleCommand(uint32_t command)
{
    MutexRequest lock(&mutex);
    Write(kCommand, command);
    int rc = WaitReady();
    if (rc < 0)
        return rc;
    if (Read(kStatus) != kStatusDone)
        return ERR_HW_NOT_READY;
    Write(kStatus, 0x40);
    return 0;
}

int HWIO_I2C::Stop()
{
    MutexRequest lock(&mutex);
    Write(kCommand, 0x04);
    int rc = WaitReady();
    if (rc < 0)
        return rc;
    if (Read(kStatus) != kStatusStopDone)
        return ERR_HW_NOT_READY;
    Write(kStatus, 0x40);
    return 0;
}

int HWIO_I2C::WriteByte(uint8_t b)
{
    MutexRequest lock(&mutex);
    Write(kData, b);
    int rc = WaitReady();
    if (rc < 0)
        return rc;
    if (Read(kStatus) != kStatusDone)
        return ERR_HW_NOT_READY;
    uint32_t command = Read(kCommand);
    Write(kStatus, 0x40);
    return (command & 0x40) ? ERR_HW_NAK : 0;
}

int HWIO_I2C::ReadByte(uint8_t& out)
{
    MutexRequest lock(&mutex);
    Write(kCommand, 0x08);
    int rc = WaitReady();
    if (rc < 0)
        return rc;
    if (Read(kStatus) != kStatusDoneByte)
        return ERR_HW_NOT_READY;
    out = static_cast<uint8_t>(Read(kData) & 0xFF);
    Write(kStatus, 0x40);
    return 0;
}
