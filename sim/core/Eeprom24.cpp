#include "sim/core/Eeprom24.h"

namespace sim {

Eeprom24::Eeprom24(std::shared_ptr<StateFile> state, int slot, std::shared_ptr<SimClock> clock, uint32_t size)
    : state_(std::move(state)), slot_(slot), clock_(std::move(clock)), size_(size)
{
}

std::vector<uint8_t> Eeprom24::contents() const
{
    std::vector<uint8_t> out(size_);
    state_->read(StateFile::eepromOffset(slot_), out.data(), out.size());
    return out;
}

void Eeprom24::load(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> image(size_, 0xFF);
    for (size_t i = 0; i < bytes.size() && i < image.size(); ++i)
        image[i] = bytes[i];
    state_->write(StateFile::eepromOffset(slot_), image.data(), image.size());
}

bool Eeprom24::busy() const
{
    return clock_->nowNs() < busyUntilNs_;
}

bool Eeprom24::beginMemoryAccess(uint32_t highBits, bool read)
{
    if (busy())
        return false;
    memorySelected_ = true;
    memoryRead_ = read;
    high_ = highBits;
    wordAddressNext_ = !read;
    if (read)
        pointer_ = (high_ | (pointer_ & 0xFF)) % size_;
    return true;
}

bool Eeprom24::onWrite(uint8_t byte)
{
    if (!memorySelected_ || memoryRead_)
        return false;
    if (wordAddressNext_) {
        wordAddressNext_ = false;
        pointer_ = (high_ | byte) % size_;
        pending_.clear();
        return true;
    }
    uint32_t page = pointer_ & ~static_cast<uint32_t>(kPageSize - 1);
    uint32_t at = page | (pointer_ & (kPageSize - 1));
    for (auto& p : pending_) {
        if (p.first == at) {
            p.second = byte;
            at = size_;
            break;
        }
    }
    if (at != size_)
        pending_.emplace_back(at, byte);
    pointer_ = page | ((pointer_ + 1) & (kPageSize - 1));
    return true;
}

uint8_t Eeprom24::onRead()
{
    if (!memorySelected_ || !memoryRead_)
        return 0xFF;
    uint8_t b = 0xFF;
    state_->read(StateFile::eepromOffset(slot_) + pointer_, &b, 1);
    pointer_ = (pointer_ + 1) % size_;
    return b;
}

void Eeprom24::onStart()
{
    memorySelected_ = false;
}

void Eeprom24::onStop()
{
    memorySelected_ = false;
    if (pending_.empty())
        return;
    if (writesEnabled()) {
        // One locked update per page, so another process never sees half a page.
        uint32_t page = pending_.front().first & ~static_cast<uint32_t>(kPageSize - 1);
        state_->modify(StateFile::eepromOffset(slot_) + page, kPageSize, [this, page](uint8_t* bytes) {
            for (auto& p : pending_)
                bytes[p.first - page] = p.second;
        });
    }
    pending_.clear();
    busyUntilNs_ = clock_->nowNs() + kWriteCycleNs;
}

bool EepromCat24C208::respondsTo(uint8_t a) const
{
    return a == 0xA0 || a == 0xA1 || a == 0x60 || a == 0x62 || a == 0x63;
}

bool EepromCat24C208::onAddress(uint8_t a)
{
    switch (a) {
        case 0x60:
            target_ = Target::Segment;
            return !busy();
        case 0x62:
            target_ = Target::ConfigWrite;
            configByte_ = 0;
            return true;
        case 0x63:
            target_ = Target::ConfigRead;
            return true;
        default:
            target_ = Target::Memory;
            return beginMemoryAccess(static_cast<uint32_t>(segment_ & 1) << 8, (a & 1) != 0);
    }
}

bool EepromCat24C208::onWrite(uint8_t byte)
{
    switch (target_) {
        case Target::Segment:
            segment_ = byte;
            return true;
        case Target::ConfigWrite:
            // Byte 0 names the register (only register 0 exists), byte 1 is its value.
            if (configByte_++ == 1)
                config_ = byte;
            return true;
        case Target::ConfigRead:
            return false;
        case Target::Memory:
            break;
    }
    return Eeprom24::onWrite(byte);
}

uint8_t EepromCat24C208::onRead()
{
    if (target_ == Target::ConfigRead)
        return config_;
    if (target_ != Target::Memory)
        return 0xFF;
    return Eeprom24::onRead();
}

void EepromCat24C208::onStop()
{
    segment_ = 0;
    Eeprom24::onStop();
}

}  // namespace sim
