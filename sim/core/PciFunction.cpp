#include "sim/core/PciFunction.h"

#include <algorithm>

#include "platform/clock/Sleeper.h"

namespace sim {

uint32_t SimWindow::read32(uint32_t offset)
{
    std::lock_guard<std::recursive_mutex> hold(card_->lock());
    if (!mapped_ || (&space_ == &card_->registers() && !card_->registersReady()))
        return 0xFFFFFFFFu;
    uint32_t value = space_.read32(offset);
    card_->accessLog().record(RegisterAccess{card_->clock().nowNs(), bar_, false, offset, value});
    return value;
}

void SimWindow::write32(uint32_t offset, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> hold(card_->lock());
    if (!mapped_ || (&space_ == &card_->registers() && !card_->registersReady()))
        return;
    card_->accessLog().record(RegisterAccess{card_->clock().nowNs(), bar_, true, offset, value});
    space_.write32(offset, value);
}

SimOpenDevice::~SimOpenDevice()
{
    for (auto& w : windows_)
        w->detach();
}

PlxStatus SimOpenDevice::Reset()
{
    if (kind_ == Bench::FunctionKind::Shadow)
        return ApiUnsupportedFunction;
    if (isFunction())
        card_->resetFunction();
    return ApiSuccess;
}

PlxStatus SimOpenDevice::BarMap(uint8_t bar, std::shared_ptr<RegisterWindow>& out)
{
    std::lock_guard<std::recursive_mutex> hold(card_->lock());
    if (PciFaults::take(card_->pciFaults().barMapFails))
        return ApiInsufficientResources;
    RegisterSpace* space = nullptr;
    if (kind_ == Bench::FunctionKind::Bridge && bar == 0)
        space = &card_->bridgeRegisters();
    else if (isFunction() && bar == 0)
        space = &card_->functionBar0();
    else if (isFunction() && bar == 2)
        space = &card_->registers();
    if (!space)
        return ApiInvalidIndex;
    auto window = std::make_shared<SimWindow>(card_, *space, bar);
    windows_.push_back(window);
    out = window;
    return ApiSuccess;
}

PlxStatus SimOpenDevice::BarUnmap(const std::shared_ptr<RegisterWindow>& window)
{
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == window.get(); });
    if (it == windows_.end())
        return ApiInvalidHandle;
    (*it)->detach();
    windows_.erase(it);
    return ApiSuccess;
}

uint32_t SimOpenDevice::VpdRead(uint16_t offset, PlxStatus* status)
{
    std::lock_guard<std::recursive_mutex> hold(card_->lock());
    PlxStatus s = ApiSuccess;
    uint32_t value = 0;
    if (!isFunction())
        s = ApiVpdNotSupported;
    else if (offset % 4 != 0 || offset > 252)
        s = ApiInvalidOffset;
    else if (PciFaults::take(card_->pciFaults().vpdFails))
        s = ApiFailed;
    else {
        const auto& vpd = card_->vpd();
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(vpd[offset + i]) << (8 * i);
    }
    if (status)
        *status = s;
    return value;
}

PlxStatus SimOpenDevice::DmaChannelOpen(uint8_t channel)
{
    std::lock_guard<std::recursive_mutex> hold(card_->lock());
    if (!isFunction() || channel >= kChannels)
        return ApiDmaChannelUnavailable;
    if (PciFaults::take(card_->pciFaults().dmaOpenFails))
        return ApiDmaChannelUnavailable;
    if (channelOpen_[channel])
        return ApiObjectAlreadyAllocated;
    channelOpen_[channel] = true;
    props_[channel] = PlxDmaProperties{};
    return ApiSuccess;
}

PlxStatus SimOpenDevice::DmaGetProperties(uint8_t channel, PlxDmaProperties& props)
{
    std::lock_guard<std::recursive_mutex> hold(card_->lock());
    if (channel >= kChannels || !channelOpen_[channel])
        return ApiDmaChannelClosed;
    if (PciFaults::take(card_->pciFaults().dmaPropertiesFail))
        return ApiFailed;
    props = props_[channel];
    return ApiSuccess;
}

PlxStatus SimOpenDevice::DmaSetProperties(uint8_t channel, const PlxDmaProperties& props)
{
    std::lock_guard<std::recursive_mutex> hold(card_->lock());
    if (channel >= kChannels || !channelOpen_[channel])
        return ApiDmaChannelClosed;
    props_[channel] = props;
    return ApiSuccess;
}

PlxStatus SimOpenDevice::DmaTransferUserBuffer(uint8_t channel, const PlxDmaParams& params, uint64_t timeoutMs)
{
    {
        DmaEngine::CardLock hold(card_->lock());
        if (channel >= kChannels || !channelOpen_[channel])
            return ApiDmaChannelClosed;
        if (!PciFaults::take(card_->pciFaults().dmaTransferTimesOut))
            return card_->dmaEngine().transfer(*card_, params, timeoutMs, hold);
    }
    // The transfer never completes: the kit waits out the caller's limit.
    trv::SleepMs(static_cast<int>(std::min<uint64_t>(timeoutMs, 0x7FFFFFFF)));
    return ApiWaitTimeout;
}

PlxStatus SimOpenDevice::DmaChannelClose(uint8_t channel)
{
    std::lock_guard<std::recursive_mutex> hold(card_->lock());
    if (channel >= kChannels || !channelOpen_[channel])
        return ApiDmaChannelClosed;
    if (PciFaults::take(card_->pciFaults().dmaCloseInProgress))
        return ApiDmaInProgress;
    channelOpen_[channel] = false;
    return ApiSuccess;
}

}  // namespace sim
