#include "sim/source/CaptureBlocks.h"

#include "sim/source/CardCapture.h"

namespace sim {
namespace {

constexpr uint32_t kArbControl = 0x04, kArbStatus = 0x08, kArbStored = 0x1C, kArbConfig = 0x30;
constexpr uint32_t kSmuxControl = 0x00, kSmuxStatus = 0x04;
constexpr uint32_t kAudioControl = 0x08;
constexpr uint32_t kAudioPowerOn = 0x0002;  // held, no channel

}  // namespace

uint32_t FrameStoreBlock::read32(uint32_t offset)
{
    switch (offset) {
        case kArbStatus:
            return capture_.arbStatus();
        case kArbStored:
            return capture_.framesHeld();
        case kArbConfig:
            return memoryCode_;
        default:
            return StorageBlock::read32(offset);
    }
}

void FrameStoreBlock::write32(uint32_t offset, uint32_t value)
{
    if (offset == kArbStatus)
        return;
    StorageBlock::write32(offset, value);
    if (offset == kArbControl)
        capture_.arbCommand(value);
}

void FrameStoreBlock::reset()
{
    StorageBlock::reset();
    capture_.powerOn();
}

uint32_t StreamMuxBlock::read32(uint32_t offset)
{
    if (offset != kSmuxStatus)
        return StorageBlock::read32(offset);
    if (!capture_.streamActive())
        return idle_ ? idle_->read32(offset) : 1;
    const bool audio = capture_.audioPending();
    return (capture_.videoReady() || audio ? 1u : 0u) | (audio ? 2u : 0u);
}

void StreamMuxBlock::write32(uint32_t offset, uint32_t value)
{
    if (offset == kSmuxStatus)
        return;
    StorageBlock::write32(offset, value);
    if (idle_)
        idle_->write32(offset, value);
    if (offset == kSmuxControl)
        capture_.selectStream(value == 1 || value == 2 ? value : 0);
}

AudioInBlock::AudioInBlock(CardCapture& capture) : StorageBlock(0x1000), capture_(capture)
{
    StorageBlock::write32(kAudioControl, kAudioPowerOn);
}

void AudioInBlock::write32(uint32_t offset, uint32_t value)
{
    StorageBlock::write32(offset, value);
    if (offset == kAudioControl)
        capture_.audioControl(value);
}

void AudioInBlock::reset()
{
    StorageBlock::reset();
    write32(kAudioControl, kAudioPowerOn);
}

void LvdsMuxBlock::reset()
{
    StorageBlock::reset();
    for (uint32_t offset = 0x10; offset <= 0xFC; offset += 4)
        StorageBlock::write32(offset, 35);
}

uint32_t SyncingBlock::read32(uint32_t offset)
{
    capture_.sync();
    return inner_->read32(offset);
}

void SyncingBlock::write32(uint32_t offset, uint32_t value)
{
    capture_.sync();
    inner_->write32(offset, value);
}

uint32_t EventFeedBlock::read32(uint32_t offset)
{
    capture_.feedEvents(*fifo_);
    return fifo_->read32(offset);
}

void EventFeedBlock::write32(uint32_t offset, uint32_t value)
{
    capture_.feedEvents(*fifo_);
    fifo_->write32(offset, value);
}

}  // namespace sim
