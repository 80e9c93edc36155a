#pragma once
#include "device/hwio/HWIO.h"

namespace trv::dev {

// Stream multiplexer in front of the DMA engine, block offset 0x0E000. Who
// may use it when is the card's StreamArbiter's business.
class HWIO_SMUX final : public HWIO {
public:
    static constexpr uint32_t SMUX_CNTRL1 = 0x00;
    static constexpr uint32_t SMUX_STAT1 = 0x04;

    explicit HWIO_SMUX(std::shared_ptr<RegisterWindow> window) : HWIO(std::move(window), 0x0E000) {}

    void Reset();
    // false when a transfer is still in progress after 1001 waits of 1 ms.
    bool SelectAudio();
    // false at once when the status reads 0.
    bool SelectVideo();
    bool IsAudioPending();
    bool IsReady();

private:
    bool Select(uint32_t command);
};

}  // namespace trv::dev
