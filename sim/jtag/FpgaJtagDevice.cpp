#include "sim/jtag/FpgaJtagDevice.h"

namespace sim {

namespace {

std::uint32_t Adler32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

}  // namespace

FpgaJtagDevice::FpgaJtagDevice(const FpgaJtagConfig& config) : config_(config)
{
    ir_.resize(config_.irLength);
    dr_.resize(1);
    reset();
}

void FpgaJtagDevice::reset()
{
    instruction_ = fpga_ir::kIdcode;
    programShifting_ = false;
    if (pulseSeen_) {
        pulseSeen_ = false;
        if (reload_)
            reload_();
    }
}

void FpgaJtagDevice::captureIr()
{
    ir_.loadValue(fpga_ir::kIrCapture);
}

void FpgaJtagDevice::updateIr()
{
    lastIr_ = static_cast<std::uint32_t>(ir_.value());
    instruction_ = lastIr_;
    switch (instruction_) {
        case fpga_ir::kPulseNconfig:
        case fpga_ir::kProgram:
        case fpga_ir::kStartup:
        case fpga_ir::kCheckStatus:
        case fpga_ir::kIdcode:
        case fpga_ir::kUsercode:
            break;
        case fpga_ir::kFlashAddress:
        case fpga_ir::kFlashRead:
        case fpga_ir::kFlashWrite:
            if (!flash_)
                instruction_ = fpga_ir::kBypass;
            break;
        default:
            instruction_ = fpga_ir::kBypass;
    }
    // A new instruction ends a PULSE_NCONFIG: the FPGA reloads from flash.
    if (pulseSeen_ && instruction_ != fpga_ir::kPulseNconfig) {
        pulseSeen_ = false;
        if (reload_)
            reload_();
    }
}

void FpgaJtagDevice::loadFlashByte()
{
    const std::uint8_t value = flashAddress_ < flash_->size() ? flash_->read(flashAddress_) : 0xFF;
    dr_.loadValue(value);
    flashShift_ = 0;
    flashBits_ = 0;
}

void FpgaJtagDevice::flashBit(int tdi)
{
    flashShift_ = static_cast<std::uint8_t>(flashShift_ | (tdi << flashBits_));
    if (++flashBits_ < 8)
        return;
    if (instruction_ == fpga_ir::kFlashWrite && flashAddress_ < flash_->size())
        flash_->write(flashAddress_, flashShift_);
    ++flashAddress_;
    // The byte just shifted has left the register; the next one is loaded
    // behind it so a long scan streams byte after byte.
    const std::uint8_t next = flashAddress_ < flash_->size() ? flash_->read(flashAddress_) : 0xFF;
    for (unsigned i = 0; i < 8; ++i)
        dr_.load(i, (next >> i) & 1);
    flashShift_ = 0;
    flashBits_ = 0;
}

std::size_t FpgaJtagDevice::confDoneBit() const
{
    return static_cast<std::size_t>(config_.boundaryCells - config_.confDoneCell) * 3 + 1;
}

void FpgaJtagDevice::captureDr()
{
    switch (instruction_) {
        case fpga_ir::kIdcode:
            dr_.resize(32);
            dr_.loadValue(config_.idcode);
            break;
        case fpga_ir::kUsercode:
            dr_.resize(32);
            dr_.loadValue(config_.usercode);
            break;
        case fpga_ir::kCheckStatus:
            dr_.resize(static_cast<std::size_t>(config_.boundaryCells) * 3);
            if (confDoneBit() < dr_.length())
                dr_.load(confDoneBit(), confDone_ ? 1 : 0);
            break;
        case fpga_ir::kProgram:
            dr_.resize(1);
            beginStream();
            break;
        case fpga_ir::kFlashAddress:
            dr_.resize(32);
            dr_.loadValue(flashAddress_);
            break;
        case fpga_ir::kFlashRead:
        case fpga_ir::kFlashWrite:
            dr_.resize(8);
            loadFlashByte();
            break;
        default:
            dr_.resize(1);
            dr_.loadValue(0);
    }
}

void FpgaJtagDevice::beginStream()
{
    // A new stream starts a new configuration: the old one is gone.
    programShifting_ = true;
    upstreamLeft_ = 0;
    synchronised_ = false;
    partialByte_ = 0;
    partialBits_ = 0;
    data_.clear();
    confDone_ = false;
    ++streams_;
}

void FpgaJtagDevice::streamBit(int bit)
{
    if (upstreamLeft_) {
        --upstreamLeft_;
        return;
    }
    // The device idles on ones and takes the first zero as the start of its image.
    if (!synchronised_) {
        if (bit)
            return;
        synchronised_ = true;
    }
    partialByte_ = static_cast<std::uint8_t>(partialByte_ | (bit << partialBits_));
    if (++partialBits_ == 8) {
        data_.push_back(partialByte_);
        partialByte_ = 0;
        partialBits_ = 0;
    }
}

int FpgaJtagDevice::shiftDr(int tdi)
{
    if (instruction_ == fpga_ir::kProgram && programShifting_)
        streamBit(tdi);
    const int out = dr_.shift(tdi);
    if (instruction_ == fpga_ir::kFlashRead || instruction_ == fpga_ir::kFlashWrite)
        flashBit(tdi);
    return out;
}

int FpgaJtagDevice::drOut() const
{
    return dr_.out();
}

void FpgaJtagDevice::updateDr()
{
    if (instruction_ == fpga_ir::kFlashAddress) {
        flashAddress_ = static_cast<std::uint32_t>(dr_.value());
        return;
    }
    if (instruction_ != fpga_ir::kProgram || !programShifting_)
        return;
    programShifting_ = false;
    const std::size_t needed = config_.configBytes ? config_.configBytes : 1;
    confDone_ = data_.size() >= needed &&
                (config_.configSum == 0 || Adler32(data_.data(), config_.configBytes) == config_.configSum);
}

void FpgaJtagDevice::idleClock()
{
    if (instruction_ == fpga_ir::kStartup) {
        ++startupClocks_;
    } else if (instruction_ == fpga_ir::kPulseNconfig) {
        ++pulseClocks_;
        confDone_ = false;
        pulseSeen_ = true;
    }
}

}  // namespace sim
