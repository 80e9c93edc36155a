#include "updater/jtag/JtagPort.h"

#include "updater/common/LastErrorText.h"

namespace trv::upd {
namespace {

int g_bus = -1;
int g_slot = -1;
int g_function = -1;
std::unique_ptr<JtagPort> g_current;

std::uint32_t WithBit(std::uint32_t word, std::uint32_t mask, int bit)
{
    return bit ? (word | mask) : (word & ~mask);
}

}  // namespace

std::unique_ptr<JtagPort> JtagPort::Open(int bus, int slot, int function)
{
    BridgeOpenResult opened = OpenBridge(static_cast<std::uint8_t>(bus), static_cast<std::uint8_t>(slot),
                                         static_cast<std::uint8_t>(function));
    if (opened.status == BridgeOpenStatus::MapFailed) {
        opened.bridge.reset();
        ThrowFatalError("I/O Error: Cannot use device at bus %d, slot %d, function %d\n", bus, slot, function);
    }
    if (opened.status != BridgeOpenStatus::Ok || !opened.bridge)
        ThrowFatalError("I/O Error: Cannot open device at bus %d, slot %d, function %d\n", bus, slot, function);
    std::unique_ptr<JtagPort> port(new JtagPort(std::move(opened.bridge)));
    port->pinWord_ = kPinWordOpen;
    port->WriteRegister(port->pinWord_);
    return port;
}

JtagPort::JtagPort(std::unique_ptr<JtagBridge> bridge) : bridge_(std::move(bridge)) {}

JtagPort::~JtagPort() = default;

void JtagPort::Close(std::uint32_t finalWord)
{
    if (!bridge_)
        return;
    pinWord_ = finalWord;
    WriteRegister(pinWord_);
    bridge_.reset();
}

std::uint32_t JtagPort::RawRead()
{
    ++registerOps_;
    return bridge_ ? bridge_->ReadPins() : 0;
}

void JtagPort::RawWrite(std::uint32_t word)
{
    ++registerOps_;
    if (bridge_)
        bridge_->WritePins(word);
}

void JtagPort::WriteRegister(std::uint32_t word)
{
    Flush();
    lastWritten_ = word & kWriteMask;
    RawWrite(lastWritten_);
    RawRead();
}

std::uint32_t JtagPort::ReadRegister()
{
    Flush();
    lastRead_ = RawRead();
    return lastRead_ & kReadMask;
}

int JtagPort::ReadTdo()
{
    return (ReadRegister() & kPinTdo) ? 1 : 0;
}

void JtagPort::QueueBit(int tms, int tdi)
{
    const unsigned byte = pending_ / 8;
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (pending_ % 8));
    tdiBatch_[byte] = tdi ? (tdiBatch_[byte] | mask) : (tdiBatch_[byte] & ~mask);
    tmsBatch_[byte] = tms ? (tmsBatch_[byte] | mask) : (tmsBatch_[byte] & ~mask);
    if (++pending_ == kBatchBits)
        Flush();
}

void JtagPort::QueueByte(std::uint8_t byte)
{
    if (pending_ % 8 != 0)
        Flush();
    tdiBatch_[pending_ / 8] = byte;
    tmsBatch_[pending_ / 8] = (pinWord_ & kPinTms) ? 0xFF : 0x00;
    pending_ += 8;
    if (pending_ == kBatchBits)
        Flush();
}

void JtagPort::Flush()
{
    if (pending_ == 0)
        return;
    // The count is cleared first: the writes below must not re-enter a flush.
    const unsigned count = pending_;
    pending_ = 0;
    std::uint32_t base = RawRead();
    for (unsigned i = 0; i < count; ++i) {
        const int tdi = (tdiBatch_[i / 8] >> (i % 8)) & 1;
        const int tms = (tmsBatch_[i / 8] >> (i % 8)) & 1;
        base = (base & ~std::uint32_t{7}) | static_cast<std::uint32_t>(tdi) | (static_cast<std::uint32_t>(tms) << 2);
        RawWrite(base);
        RawRead();
        RawWrite(base | kPinTck);
        RawRead();
        RawWrite(base);
        RawRead();
    }
}

int JtagPort::Clock(int tms, int tdi, bool sample)
{
    pinWord_ = WithBit(pinWord_, kPinTdi, tdi);
    pinWord_ = WithBit(pinWord_, kPinTms, tms);
    if (!sample) {
        QueueBit(tms, tdi);
        return 0;
    }
    WriteRegister(pinWord_);
    const int tdo = ReadTdo();
    WriteRegister(pinWord_ | kPinTck);
    WriteRegister(pinWord_);
    return tdo;
}

void JtagPort::ClockTms(int tms)
{
    Clock(tms, (pinWord_ & kPinTdi) ? 1 : 0, false);
}

void JtagPort::ShiftConstant(unsigned count, int tdi)
{
    const int tms = (pinWord_ & kPinTms) ? 1 : 0;
    for (unsigned i = 0; i < count; ++i)
        Clock(tms, tdi, false);
}

std::uint32_t JtagPort::ShiftBits(unsigned n, std::uint32_t value, bool exit)
{
    if (n == 0)
        return 0;
    const unsigned shifted = exit ? n - 1 : n;
    std::uint32_t result = 0;
    for (unsigned i = 0; i < shifted; ++i) {
        const int tdo = ReadTdo();
        ShiftConstant(1, (value >> i) & 1);
        if (tdo)
            result |= std::uint32_t{1} << i;
    }
    // The last bit goes out on the caller's exit clock, which drives the pin
    // word's TDI: it must hold that bit, not the one shifted before it.
    if (exit)
        pinWord_ = WithBit(pinWord_, kPinTdi, (value >> (n - 1)) & 1);
    return result;
}

void JtagPort::PulseTck(unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        pinWord_ &= ~kPinTck;
        WriteRegister(pinWord_);
        pinWord_ |= kPinTck;
        WriteRegister(pinWord_);
    }
}

void JtagPort::SetTdi(int bit)
{
    pinWord_ = WithBit(pinWord_, kPinTdi, bit);
    WriteRegister(pinWord_);
}

void SetPortAddress(int bus, int slot, int function) noexcept
{
    g_bus = bus;
    g_slot = slot;
    g_function = function;
}

bool PortAddressComplete() noexcept
{
    return g_bus != -1 && g_slot != -1 && g_function != -1;
}

JtagPort& OpenCurrentPort()
{
    if (!PortAddressComplete())
        throw UpdaterError("Fatal Error: I/O Error: no card address given\n");
    if (g_current)
        g_current->Close(kPinWordRelease);
    g_current.reset();
    g_current = JtagPort::Open(g_bus, g_slot, g_function);
    return *g_current;
}

JtagPort* CurrentPort() noexcept
{
    return g_current.get();
}

void CloseCurrentPort(std::uint32_t finalWord)
{
    if (!g_current)
        return;
    g_current->Close(finalWord);
    g_current.reset();
}

}  // namespace trv::upd
