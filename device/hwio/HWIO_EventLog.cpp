#include "device/hwio/HWIO_EventLog.h"

#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

namespace trv::dev {

int HWIO_EventLog::ReadRecord(bool& overflowOut, int maxWords, uint32_t* dst)
{
    MutexRequest lock(&mutex);
    if (!dst)
        return ERR_INVALID_PARAMETER;
    if (maxWords > 0)
        dst[0] = 0;
    overflowOut = false;
    if (halted) {
        overflowOut = overflow;
        return ERR_CAPTURE_HALTED;
    }
    if (!overflow) {
        available = Read(kLevel) & 0xFF;
        if (available == 0x80) {
            overflow = true;
            overflowOut = true;
        }
        if (available == 0)
            return 0;
    }
    if (heldWord == 0) {
        if (available == 0) {
            // Only after an overflow: the words served so far were the last
            // whole records; popping on would hand out words that never came.
            halted = true;
            return ERR_CAPTURE_HALTED;
        }
        heldWord = Read(kData);
        --available;
        if (heldWord == 0 && overflow) {
            // An overflowed FIFO reads 0x80 whatever it still holds: a word
            // of 0 is no record but the FIFO run dry.
            halted = true;
            return ERR_CAPTURE_HALTED;
        }
    }
    uint32_t n = (((heldWord >> 18) & 0x3F) + 3) / 4;
    if (n > available + 1) {
        if (overflow) {
            halted = true;
            return ERR_CAPTURE_HALTED;
        }
        return 0;
    }
    if (maxWords < 0 || n > static_cast<uint32_t>(maxWords))
        return 0;
    dst[0] = heldWord;
    heldWord = 0;
    for (uint32_t i = 1; i < n; ++i) {
        dst[i] = Read(kData);
        --available;
    }
    return static_cast<int>(n);
}

int HWIO_EventLog::Clear()
{
    MutexRequest lock(&mutex);
    Write(kControl, 1);
    for (int i = 0; i < 5; ++i) {
        if ((Read(kLevel) & 0xFF) == 0)
            break;
        trv::SleepMs(2);
    }
    overflow = false;
    halted = false;
    heldWord = 0;
    return 0;
}

}  // namespace trv::dev
