#include "sim/jtag/JtagChain.h"

#include <stdexcept>

namespace sim {

namespace {

constexpr std::uint32_t kTdi = 0x1;
constexpr std::uint32_t kTck = 0x2;
constexpr std::uint32_t kTms = 0x4;
constexpr std::uint32_t kTdo = 0x8;

}  // namespace

JtagChain::JtagChain(std::vector<FpgaJtagConfig> devices)
{
    if (devices.empty())
        devices.push_back(FpgaJtagConfig{});
    if (devices.size() > kMaxDevices)
        throw std::invalid_argument("a JTAG chain holds at most 10 devices");
    for (const FpgaJtagConfig& c : devices) {
        if (c.irLength == 0 || c.irLength > 32)
            throw std::invalid_argument("JTAG instruction length must be 1 to 32 bits");
        devices_.push_back(std::make_unique<FpgaJtagDevice>(c));
    }
}

void JtagChain::writePins(std::uint32_t word)
{
    ++pinWrites_;
    if (logging_)
        log_.push_back(word);
    const bool wasHigh = (pins_ & kTck) != 0;
    const bool isHigh = (word & kTck) != 0;
    pins_ = word;
    if (!wasHigh && isHigh)
        risingEdge((word & kTms) ? 1 : 0, (word & kTdi) ? 1 : 0);
    else if (wasHigh && !isHigh)
        fallingEdge();
}

std::uint32_t JtagChain::readPins() const
{
    const int tdo = tdoStuck_ ? *tdoStuck_ : tdo_;
    return (pins_ & ~kTdo) | (tdo ? kTdo : 0);
}

void JtagChain::risingEdge(int tms, int tdi)
{
    ++risingEdges_;
    switch (state_) {
        case TapState::CaptureIr:
            for (auto& d : devices_)
                d->captureIr();
            break;
        case TapState::ShiftIr: {
            int bit = tdi;
            for (auto& d : devices_)
                bit = d->shiftIr(bit);
            break;
        }
        case TapState::CaptureDr: {
            // What reaches a device first is what the devices ahead of it captured.
            std::size_t upstream = 0;
            for (auto& d : devices_) {
                d->captureDr();
                d->setUpstreamBits(upstream);
                upstream += d->drLength();
            }
            break;
        }
        case TapState::ShiftDr: {
            int bit = tdi;
            for (auto& d : devices_)
                bit = d->shiftDr(bit);
            break;
        }
        case TapState::RunTestIdle:
            for (auto& d : devices_)
                d->idleClock();
            break;
        default:
            break;
    }
    state_ = NextTapState(state_, tms);
    if (state_ == TapState::TestLogicReset)
        for (auto& d : devices_)
            d->reset();
}

void JtagChain::fallingEdge()
{
    switch (state_) {
        case TapState::UpdateIr:
            for (auto& d : devices_)
                d->updateIr();
            break;
        case TapState::UpdateDr:
            for (auto& d : devices_)
                d->updateDr();
            break;
        default:
            break;
    }
    if (state_ == TapState::ShiftIr)
        tdo_ = devices_.back()->irOut();
    else if (state_ == TapState::ShiftDr)
        tdo_ = devices_.back()->drOut();
    else
        tdo_ = 0;
}

}  // namespace sim
