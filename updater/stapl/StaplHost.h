#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "updater/stapl/BusyLoop.h"
#include "updater/stapl/JamPlatform.h"

namespace trv::stapl {

// The player's callbacks in the updater: the program from a private copy, the
// chain through the card's JTAG port (opened on first use), pacing through
// calibrated busy loops, and a heartbeat every 524288 clocks.
class StaplHost final : public JamPlatform {
public:
    struct VectorSignal {
        const char* name;
        uint32_t registerBit;
        int index;  // mapped signal, -1 when unmapped
    };

    StaplHost(const uint8_t* program, size_t size, BusyLoop& loop);
    ~StaplHost() override;
    StaplHost(const StaplHost&) = delete;
    StaplHost& operator=(const StaplHost&) = delete;

    void calibrate();
    // Closes the port with the release word if this run opened it.
    void closePort();
    bool portOpened() const { return portOpened_; }

    // Hooks for the test program; the updater leaves them empty and drops
    // the program's messages and exports.
    std::function<void(const char*)> onMessage;
    std::function<void(const char*, long)> onExport;
    std::function<void(int tms, int tdi)> onClock;

    int loopsPerMs() const { return loopsPerMs_; }
    void setLoopsPerMs(int loops) { loopsPerMs_ = loops; }
    uint32_t perClockWait() const { return perClockWait_; }
    const VectorSignal& signal(int entry) const { return signals_[entry]; }

    int JamGetc() override;
    int JamSeek(long position) override;
    int JamJtagIo(int tms, int tdi, int readTdo) override;
    void JamMessage(const char* text) override;
    void JamExportInteger(const char* key, long value) override;
    void JamDelay(long microseconds) override;
    int JamVectorMap(int signalCount, const char* const* signalNames) override;
    int JamVectorIo(int signalCount, const uint32_t* direction, const uint32_t* data, uint32_t* capture) override;
    int JamSetFrequency(long hertz) override;
    void* JamMalloc(size_t size) override;
    void JamFree(void* ptr) override;

private:
    void openPort();

    const uint8_t* program_;
    size_t size_;
    long position_ = 0;
    BusyLoop& loop_;
    int loopsPerMs_ = 0;
    uint32_t perClockWait_ = 0;
    bool portOpened_ = false;
    int clockCounter_ = 0;
    int blockCounter_ = 0;
    VectorSignal signals_[8];
};

}  // namespace trv::stapl
