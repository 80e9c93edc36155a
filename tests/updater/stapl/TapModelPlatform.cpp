#include "tests/updater/stapl/TapModelPlatform.h"

#include <cstdio>
#include <cstdlib>

namespace trv::stapl::test {
namespace {

// Independent of the player's own table: the controller from IEEE 1149.1.
enum S {
    Reset,
    Idle,
    DrSel,
    DrCap,
    DrShift,
    DrExit1,
    DrPause,
    DrExit2,
    DrUpd,
    IrSel,
    IrCap,
    IrShift,
    IrExit1,
    IrPause,
    IrExit2,
    IrUpd
};
constexpr int kNext[16][2] = {
    {Idle, Reset},      {Idle, DrSel},      {DrCap, IrSel},     {DrShift, DrExit1},
    {DrShift, DrExit1}, {DrPause, DrUpd},   {DrPause, DrExit2}, {DrShift, DrUpd},
    {Idle, DrSel},      {IrCap, Reset},     {IrShift, IrExit1}, {IrShift, IrExit1},
    {IrPause, IrUpd},   {IrPause, IrExit2}, {IrShift, IrUpd},   {Idle, DrSel},
};

uint32_t Value(const std::deque<int>& bits)
{
    uint32_t v = 0;
    for (size_t i = 0; i < bits.size() && i < 32; ++i)
        v |= static_cast<uint32_t>(bits[i]) << i;
    return v;
}

std::deque<int> Bits(uint32_t v, unsigned n)
{
    std::deque<int> d;
    for (unsigned i = 0; i < n; ++i)
        d.push_back((v >> i) & 1);
    return d;
}

}  // namespace

TapModelPlatform::TapModelPlatform(std::string program, std::vector<ModelDevice> devices) : program_(std::move(program))
{
    for (const auto& d : devices)
        devices_.push_back(Device{d, {}, {}, 0, 0});
    resetDevices();
}

TapModelPlatform::~TapModelPlatform()
{
    for (auto& [p, n] : blocks_)
        std::free(p);
}

JamLimits TapModelPlatform::DefaultLimits()
{
    JamLimits l;
    l.maxSteps = 50'000'000;
    l.memoryCap = size_t{64} << 20;
    return l;
}

JamResult TapModelPlatform::run(const std::string& action, std::vector<std::string> init, JamLimits limits,
                                char* workspace, long workspaceSize)
{
    return JamExecute(*this, static_cast<long>(program_.size()), workspace, workspaceSize, action, init, resetJtag,
                      limits);
}

void TapModelPlatform::resetDevices()
{
    for (auto& d : devices_)
        d.instruction = d.config.idcodeInstruction;
}

std::vector<uint32_t> TapModelPlatform::instructions() const
{
    std::vector<uint32_t> v;
    for (const auto& d : devices_)
        v.push_back(d.instruction);
    return v;
}

int TapModelPlatform::JamGetc()
{
    if (pos_ < 0 || static_cast<size_t>(pos_) >= program_.size())
        return -1;
    return static_cast<unsigned char>(program_[pos_++]);
}

int TapModelPlatform::JamSeek(long position)
{
    if (position < 0 || static_cast<size_t>(position) >= program_.size())
        return -1;
    pos_ = position;
    return 0;
}

int TapModelPlatform::tdo() const
{
    if (tdoStuck)
        return *tdoStuck;
    if (devices_.empty())
        return 1;
    const Device& last = devices_.back();
    if (state == IrShift)
        return last.ir.front();
    if (state == DrShift)
        return last.dr.front();
    return 1;
}

int TapModelPlatform::JamJtagIo(int tms, int tdi, int readTdo)
{
    ++clocks;
    const int out = tdo();
    if (readTdo)
        ++tdoReads;
    // Rising edge: shift in the shift states, then move the controller.
    if (state == IrShift || state == DrShift) {
        int in = tdi;
        for (auto& d : devices_) {
            auto& reg = state == IrShift ? d.ir : d.dr;
            const int next = reg.front();
            reg.pop_front();
            reg.push_back(in);
            in = next;
        }
        (state == IrShift ? currentIr_ : currentDr_).push_back(tdi ? '1' : '0');
    }
    const int was = state;
    state = kNext[state][tms ? 1 : 0];
    if (was == IrShift && state != IrShift) {
        irScans.push_back(currentIr_);
        currentIr_.clear();
    }
    if (was == DrShift && state != DrShift) {
        drScans.push_back(currentDr_);
        currentDr_.clear();
    }
    if (state == Reset)
        resetDevices();
    for (auto& d : devices_) {
        if (state == IrCap && was != IrCap) {
            d.ir = Bits(0x155, d.config.irLength);
            d.ir[0] = 1;
            d.ir[1] = 0;
        } else if (state == IrUpd && was != IrUpd) {
            d.instruction = Value(d.ir);
        } else if (state == DrCap && was != DrCap) {
            if (d.instruction == d.config.idcodeInstruction)
                d.dr = Bits(d.config.idcode, 32);
            else if (d.instruction == d.config.userInstruction)
                d.dr = Bits(d.user, 16);
            else
                d.dr = Bits(0, 1);
        } else if (state == DrUpd && was != DrUpd && d.instruction == d.config.userInstruction) {
            d.user = static_cast<uint16_t>(Value(d.dr));
            userRegisters.push_back(d.user);
        }
    }
    return readTdo ? out : 0;
}

int TapModelPlatform::JamVectorMap(int signalCount, const char* const* signalNames)
{
    vectorMaps.emplace_back(signalNames, signalNames + signalCount);
    return signalCount;
}

int TapModelPlatform::JamVectorIo(int signalCount, const uint32_t* direction, const uint32_t* data, uint32_t* capture)
{
    vectorWrites.emplace_back(direction[0], data[0]);
    if (capture)
        capture[0] = vectorInputs;
    return signalCount;
}

void* TapModelPlatform::JamMalloc(size_t size)
{
    if (size > mallocLimit - allocated_)
        return nullptr;
    void* p = std::malloc(size);
    if (p) {
        blocks_[p] = size;
        allocated_ += size;
    }
    return p;
}

void TapModelPlatform::JamFree(void* ptr)
{
    auto it = blocks_.find(ptr);
    if (it == blocks_.end())
        std::abort();  // freeing what was never allocated is a player fault
    allocated_ -= it->second;
    blocks_.erase(it);
    std::free(ptr);
}

std::string HexDigits(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = bytes.size(); i-- > 0;) {
        s.push_back(kDigits[bytes[i] >> 4]);
        s.push_back(kDigits[bytes[i] & 15]);
    }
    return s;
}

std::string WithCrc(const std::string& text)
{
    uint16_t crc = kJamCrcInit;
    for (unsigned char c : text)
        crc = JamCrcUpdate(crc, c);
    char buf[16];
    std::snprintf(buf, sizeof buf, "CRC %04X;\n", JamCrcFinal(crc));
    return text + buf;
}

}  // namespace trv::stapl::test
