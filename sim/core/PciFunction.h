#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "device/plx/PlxBackend.h"
#include "sim/core/Bench.h"

namespace sim {

// A mapped BAR of a model card: every access holds the card's lock and is
// logged; after unmap or close the window reads all ones and drops writes.
class SimWindow final : public RegisterWindow {
public:
    SimWindow(std::shared_ptr<SimCard> card, RegisterSpace& space, uint8_t bar)
        : card_(std::move(card)), space_(space), bar_(bar)
    {
    }
    uint32_t read32(uint32_t offset) override;
    void write32(uint32_t offset, uint32_t value) override;
    uint32_t size() const override { return space_.size(); }
    void detach() { mapped_ = false; }

private:
    std::shared_ptr<SimCard> card_;
    RegisterSpace& space_;
    uint8_t bar_;
    std::atomic<bool> mapped_{true};
};

// One open PCI function of a model card.
class SimOpenDevice final : public PlxOpenDevice {
public:
    SimOpenDevice(std::shared_ptr<SimCard> card, Bench::FunctionKind kind) : card_(std::move(card)), kind_(kind) {}
    ~SimOpenDevice() override;

    PlxStatus Reset() override;
    PlxStatus BarMap(uint8_t bar, std::shared_ptr<RegisterWindow>& out) override;
    PlxStatus BarUnmap(const std::shared_ptr<RegisterWindow>& window) override;
    uint32_t VpdRead(uint16_t offset, PlxStatus* status) override;
    PlxStatus DmaChannelOpen(uint8_t channel) override;
    PlxStatus DmaGetProperties(uint8_t channel, PlxDmaProperties& props) override;
    PlxStatus DmaSetProperties(uint8_t channel, const PlxDmaProperties& props) override;
    PlxStatus DmaTransferUserBuffer(uint8_t channel, const PlxDmaParams& params, uint64_t timeoutMs) override;
    PlxStatus DmaChannelClose(uint8_t channel) override;

private:
    static constexpr int kChannels = 2;
    bool isFunction() const { return kind_ == Bench::FunctionKind::CardFunction; }

    std::shared_ptr<SimCard> card_;
    Bench::FunctionKind kind_;
    std::vector<std::shared_ptr<SimWindow>> windows_;
    bool channelOpen_[kChannels] = {false, false};
    PlxDmaProperties props_[kChannels];
};

}  // namespace sim
