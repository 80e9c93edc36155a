#pragma once
#include <cstdint>

#include "device/hwio/HWIO.h"

// Byte-level I2C master. Every primitive holds the block mutex for itself
// only; a transaction from start to stop holds no lock.
class HWIO_I2C : public HWIO {
public:
    static constexpr uint32_t kStatus = 0x04;
    static constexpr uint32_t kControl = 0x08;
    static constexpr uint32_t kCommand = 0x0C;
    static constexpr uint32_t kData = 0x10;
    static constexpr uint32_t kResetValue = 0x18;

    static constexpr uint32_t kStatusDone = 0x48;
    static constexpr uint32_t kStatusDoneByte = 0x49;
    static constexpr uint32_t kStatusStopDone = 0x50;

    HWIO_I2C(std::shared_ptr<RegisterWindow> window, uint32_t blockOffset, int busNumber)
        : HWIO(std::move(window), blockOffset), busNumber(busNumber)
    {
    }

    void Reset();
    int Enable();
    int Start();
    int RepeatedStart() { return SimpleCommand(0x02); }
    int Ack() { return SimpleCommand(0x10); }
    int Nack() { return SimpleCommand(0x30); }
    int Stop();
    // -23 when the receiver did not acknowledge.
    int WriteByte(uint8_t b);
    int ReadByte(uint8_t& out);

    const int busNumber;

protected:
    // 0 once bits 5-7 of the status are non-zero; -22 after 10000 tests
    // without sleeping and 2000 more after 1 ms each.
    int WaitReady();

private:
    int SimpleCommand(uint32_t command);
    int EnableLocked();
};

class HWIO_I2C0 final : public HWIO_I2C {
public:
    explicit HWIO_I2C0(std::shared_ptr<RegisterWindow> window) : HWIO_I2C(std::move(window), 0x07000, 0) {}
};

class HWIO_I2C1 final : public HWIO_I2C {
public:
    explicit HWIO_I2C1(std::shared_ptr<RegisterWindow> window) : HWIO_I2C(std::move(window), 0x0B000, 1) {}
};
