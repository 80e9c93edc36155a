#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/core/I2cTarget.h"
#include "sim/core/SimClock.h"
#include "sim/core/StateFile.h"

namespace sim {

// Memory array of a 24C-series EEPROM kept in a slot of the card's state
// file. Writes are collected per 16-byte page (the word address wraps inside
// the page) and committed at the stop, after which the device is busy for its
// write cycle and refuses its address.
class Eeprom24 : public I2cTarget {
public:
    static constexpr int kPageSize = 16;
    static constexpr int64_t kWriteCycleNs = 5'000'000;

    Eeprom24(std::shared_ptr<StateFile> state, int slot, std::shared_ptr<SimClock> clock, uint32_t size);

    // Number of 128-byte EDID blocks the library may use.
    virtual int blockCount() const = 0;
    std::vector<uint8_t> contents() const;
    void load(const std::vector<uint8_t>& bytes);

    bool onWrite(uint8_t byte) override;
    uint8_t onRead() override;
    void onStart() override;
    void onStop() override;

protected:
    // Called for the address byte of a memory access; sets the high address
    // bits the device takes from it.
    bool beginMemoryAccess(uint32_t highBits, bool read);
    virtual bool writesEnabled() const { return true; }
    bool busy() const;

private:
    std::shared_ptr<StateFile> state_;
    int slot_;
    std::shared_ptr<SimClock> clock_;
    uint32_t size_;
    uint32_t pointer_ = 0;
    uint32_t high_ = 0;
    bool wordAddressNext_ = false;
    bool memorySelected_ = false;
    bool memoryRead_ = false;
    std::vector<std::pair<uint32_t, uint8_t>> pending_;
    int64_t busyUntilNs_ = 0;
};

// AT24C04: 512 bytes at 0xA0/0xA2 (bit 1 of the address byte selects the
// upper half); no configuration register.
class EepromAt24C04 final : public Eeprom24 {
public:
    EepromAt24C04(std::shared_ptr<StateFile> state, int slot, std::shared_ptr<SimClock> clock)
        : Eeprom24(std::move(state), slot, std::move(clock), 512)
    {
    }
    int blockCount() const override { return 2; }
    bool respondsTo(uint8_t a) const override { return (a & 0xFC) == 0xA0; }
    bool onAddress(uint8_t a) override { return beginMemoryAccess((a & 0x02u) << 7, (a & 1) != 0); }
};

// CAT24C208: dual-port EDID EEPROM, 2 segments of 256 bytes at 0xA0/0xA1;
// segment pointer at 0x60 (write only, back to 0 at every stop);
// configuration register at 0x62/0x63 (register 0). The host may write the
// memory only while configuration bit 3 is set, which the library does
// around every block write (0x0E before, 0x06 after).
class EepromCat24C208 final : public Eeprom24 {
public:
    static constexpr uint8_t kConfigDefault = 0x06;
    static constexpr uint8_t kHostWriteEnable = 0x08;

    EepromCat24C208(std::shared_ptr<StateFile> state, int slot, std::shared_ptr<SimClock> clock)
        : Eeprom24(std::move(state), slot, std::move(clock), 512)
    {
    }
    int blockCount() const override { return 4; }
    uint8_t config() const { return config_; }

    bool respondsTo(uint8_t a) const override;
    bool onAddress(uint8_t a) override;
    bool onWrite(uint8_t byte) override;
    uint8_t onRead() override;
    void onStop() override;

protected:
    bool writesEnabled() const override { return (config_ & kHostWriteEnable) != 0; }

private:
    enum class Target { Memory, Segment, ConfigWrite, ConfigRead };
    Target target_ = Target::Memory;
    uint8_t segment_ = 0;
    uint8_t config_ = kConfigDefault;
    int configByte_ = 0;
};

}  // namespace sim
