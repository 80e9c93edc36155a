#include "updater/stapl/StaplHost.h"

#include <cstdlib>
#include <strings.h>

#include "updater/common/Progress.h"
#include "updater/jtag/JtagPort.h"

namespace trv::stapl {
namespace {

constexpr StaplHost::VectorSignal kSignals[8] = {
    {"**TCK**", 1, -1}, {"**TMS**", 2, -1}, {"**TDI**", 0, -1}, {"**TDO**", 3, -1},
    {"TCK", 1, -1},     {"TMS", 2, -1},     {"TDI", 0, -1},     {"TDO", 3, -1},
};

bool VectorBit(const uint32_t* v, int k)
{
    return (v[k / 32] >> (k % 32)) & 1;
}

}  // namespace

StaplHost::StaplHost(const uint8_t* program, size_t size, BusyLoop& loop) : program_(program), size_(size), loop_(loop)
{
    for (int i = 0; i < 8; ++i)
        signals_[i] = kSignals[i];
}

StaplHost::~StaplHost() = default;

void StaplHost::calibrate()
{
    loopsPerMs_ = CalibrateDelay(loop_);
}

void StaplHost::openPort()
{
    if (portOpened_)
        return;
    // An incomplete port address raises here, before any pin moves.
    upd::OpenCurrentPort();
    portOpened_ = true;
}

void StaplHost::closePort()
{
    if (!portOpened_)
        return;
    portOpened_ = false;
    upd::CloseCurrentPort(upd::kPinWordRelease);
}

int StaplHost::JamGetc()
{
    if (position_ < 0 || static_cast<size_t>(position_) >= size_)
        return -1;
    return program_[position_++];
}

int StaplHost::JamSeek(long position)
{
    if (position < 0 || static_cast<size_t>(position) >= size_)
        return -1;
    position_ = position;
    return 0;
}

int StaplHost::JamJtagIo(int tms, int tdi, int readTdo)
{
    openPort();
    if (onClock)
        onClock(tms, tdi);
    const int tdo = upd::CurrentPort()->Clock(tms ? 1 : 0, tdi ? 1 : 0, readTdo != 0);
    if (perClockWait_)
        loop_.spin(perClockWait_);
    if (++clockCounter_ == 8) {
        clockCounter_ = 0;
        if (++blockCounter_ == 65536) {
            blockCounter_ = 0;
            upd::PostHeartbeat();
        }
    }
    return readTdo ? tdo : 0;
}

void StaplHost::JamMessage(const char* text)
{
    if (onMessage)
        onMessage(text);
}

void StaplHost::JamExportInteger(const char* key, long value)
{
    if (onExport)
        onExport(key, value);
}

void StaplHost::JamDelay(long microseconds)
{
    // Before the run's first JTAG access there is no port of this phase to flush.
    if (portOpened_ && upd::CurrentPort())
        upd::CurrentPort()->Flush();
    if (microseconds <= 0)
        return;
    const uint64_t perUs = (static_cast<uint64_t>(loopsPerMs_) + 999) / 1000;
    loop_.spin(static_cast<uint64_t>(microseconds) * perUs);
}

int StaplHost::JamVectorMap(int signalCount, const char* const* signalNames)
{
    for (auto& s : signals_)
        s.index = -1;
    int mapped = 0;
    for (int j = 0; j < signalCount; ++j) {
        for (auto& s : signals_) {
            if (s.index == -1 && strcasecmp(s.name, signalNames[j]) == 0) {
                s.index = j;
                ++mapped;
                break;
            }
        }
    }
    return mapped;
}

int StaplHost::JamVectorIo(int signalCount, const uint32_t* direction, const uint32_t* data, uint32_t* capture)
{
    openPort();
    upd::JtagPort& port = *upd::CurrentPort();
    int inRange = 0;
    bool anyOutput = false;
    bool anyInput = false;
    uint32_t word = 0;
    for (const auto& s : signals_) {
        if (s.index < 0 || s.index >= signalCount)
            continue;
        ++inRange;
        if (VectorBit(direction, s.index))
            anyOutput = true;
        else
            anyInput = true;
        // The word carries the data bit of every mapped signal, inputs included.
        if (VectorBit(data, s.index))
            word |= 1u << s.registerBit;
    }
    if (anyOutput)
        port.WriteRegister(word);
    if (anyInput && capture) {
        const uint32_t pins = port.ReadRegister();
        for (const auto& s : signals_) {
            if (s.index < 0 || s.index >= signalCount || VectorBit(direction, s.index))
                continue;
            const uint32_t bit = 1u << (s.index % 32);
            if ((pins >> s.registerBit) & 1)
                capture[s.index / 32] |= bit;
            else
                capture[s.index / 32] &= ~bit;
        }
    }
    return inRange;
}

int StaplHost::JamSetFrequency(long hertz)
{
    if (hertz == -1)
        perClockWait_ = 0;
    else if (hertz == 0)
        perClockWait_ = 0xFFFFFFFFu;
    else if (hertz < 0)
        perClockWait_ = 0;
    else {
        const uint64_t wait = static_cast<uint64_t>(loopsPerMs_) * 1000 / static_cast<uint64_t>(hertz);
        perClockWait_ = wait > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(wait);
    }
    return 0;
}

void* StaplHost::JamMalloc(size_t size)
{
    return std::malloc(size);
}

void StaplHost::JamFree(void* ptr)
{
    if (ptr)
        std::free(ptr);
}

}  // namespace trv::stapl
