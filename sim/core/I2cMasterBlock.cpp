#include "sim/core/I2cMasterBlock.h"

namespace sim {

uint32_t I2cMasterBlock::read32(uint32_t offset)
{
    switch (offset) {
        case kStatus:
            return status_;
        case kControl:
            return control_;
        case kCommand:
            return (lastCommand_ & ~0x40u) | (nak_ ? 0x40u : 0u);
        case kData:
            return data_;
        case kResetValue:
            return resetValue_;
        default:
            return 0;
    }
}

void I2cMasterBlock::finish(uint8_t status)
{
    status_ = bus_->faults().stuck ? 0 : status;
}

void I2cMasterBlock::write32(uint32_t offset, uint32_t value)
{
    switch (offset) {
        case kStatus:
            status_ = static_cast<uint8_t>(status_ & ~value);
            break;
        case kControl:
            control_ = value;
            if (value == 1) {
                if (bus_->started())
                    bus_->stop();
                status_ = 0;
            } else if (value == 3) {
                finish(kIdle);
            }
            break;
        case kCommand:
            lastCommand_ = value & 0xFF;
            command(value & 0xFF);
            break;
        case kData:
            data_ = value & 0xFF;
            if (control_ != 3)
                break;
            if (!bus_->started()) {
                finish(kRefused);
                break;
            }
            nak_ = !bus_->write(static_cast<uint8_t>(value));
            finish(kDone);
            break;
        case kResetValue:
            resetValue_ = value;
            break;
        default:
            break;
    }
}

void I2cMasterBlock::command(uint32_t code)
{
    if (code == 0x80) {
        if (bus_->started())
            bus_->stop();
        status_ = 0;
        nak_ = false;
        return;
    }
    if (control_ != 3)
        return;  // a disabled master runs nothing; the caller's wait times out
    switch (code) {
        case 0x01:
            if (bus_->faults().refuseStart) {
                finish(kRefused);
                return;
            }
            bus_->start();
            finish(kDone);
            return;
        case 0x02:
            if (!bus_->started() || bus_->faults().refuseStart) {
                finish(kRefused);
                return;
            }
            bus_->start();
            finish(kDone);
            return;
        case 0x04:
            if (bus_->started())
                bus_->stop();
            finish(kStopDone);
            return;
        case 0x08:
            if (!bus_->started()) {
                finish(kRefused);
                return;
            }
            data_ = bus_->read();
            finish(kDoneByte);
            return;
        case 0x10:
        case 0x30:
            if (!bus_->started()) {
                finish(kRefused);
                return;
            }
            bus_->masterAck(code == 0x10);
            finish(kDone);
            return;
        default:
            finish(kRefused);
            return;
    }
}

void I2cMasterBlock::reset()
{
    if (bus_->started())
        bus_->stop();
    status_ = 0;
    control_ = 0;
    data_ = 0;
    resetValue_ = 0;
    nak_ = false;
    lastCommand_ = 0;
}

}  // namespace sim
