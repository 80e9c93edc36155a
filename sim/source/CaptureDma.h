#pragma once
#include <memory>

#include "sim/core/DmaEngine.h"

namespace sim {

class CardCapture;

// The card's DMA engine: reads of the card's data window deliver the stream
// the multiplexer selected, generated at the moment of the transfer.
class CaptureDma final : public DmaEngine {
public:
    explicit CaptureDma(std::shared_ptr<CardCapture> capture) : capture_(std::move(capture)) {}
    PlxStatus transfer(SimCard& card, const PlxDmaParams& params, uint64_t timeoutMs, CardLock& held) override;
    CardCapture& capture() { return *capture_; }

private:
    std::shared_ptr<CardCapture> capture_;
};

}  // namespace sim
