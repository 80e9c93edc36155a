#pragma once
#include <cstdint>

#include "device/hwio/HWIO.h"

struct CaptureRequest;
struct FrameStoreParams;

// Frame-store arbiter, block offset 0x10000.
class HWIO_ARB final : public HWIO {
public:
    static constexpr uint32_t ARB_CNTRL1 = 0x04;
    static constexpr uint32_t ARB_STAT1 = 0x08;
    static constexpr uint32_t ARB_VO_FSTORED = 0x1C;
    static constexpr uint32_t ARB_CFG1 = 0x30;
    static constexpr uint32_t ARB_FITOT = 0x34;

    // Commands of ARB_CNTRL1.
    static constexpr uint32_t kStop = 1;
    static constexpr uint32_t kHalt = 2;

    explicit HWIO_ARB(std::shared_ptr<RegisterWindow> window);

    // Without the block mutex.
    void Stop();
    void Latch();
    // Gives up silently after its limit.
    void WaitIdle();
    // MB: 256, 1024, 2048, 4096, or 0 for an unknown code.
    int GetMemorySize();
    uint32_t GetFillLevel();
    uint32_t GetLastSlot();
    // Capture status bits from ARB_STAT1.
    uint32_t ReadStatus();
    bool IsFrameReady();

    static constexpr uint32_t ARB_SEQ_LEN = 0x10;
    static constexpr uint32_t ARB_FSIZE = 0x38;
    static constexpr uint32_t ARB_SLOT_TABLE = 0x1000;
    // Divides the card memory into frame slots; then halts, settles, sets the
    // skip and sequence values and runs the request's mode. Defined with the
    // hardware object.
    void ConfigureFrameStore(const FrameStoreParams& params);
    void Start(const CaptureRequest& request, const FrameStoreParams& params, bool settle);

    bool singleBlockMode = false;
};
