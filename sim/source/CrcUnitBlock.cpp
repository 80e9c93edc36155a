#include "sim/source/CrcUnitBlock.h"

#include "sim/source/CardCapture.h"
#include "sim/source/PictureCrc.h"

namespace sim {
namespace {

constexpr uint32_t kCountT = CrcBlock::kCountR + 12;

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

CrcUnitBlock::CrcUnitBlock(CardCapture& capture, RegisterBlock* inner, bool countFrames)
    : capture_(capture), inner_(inner), countFrames_(countFrames)
{
}

void CrcUnitBlock::reset()
{
    // The register space resets the inner block itself.
    armed_ = false;
    counted_ = 0;
    errors_ = {};
}

void CrcUnitBlock::write32(uint32_t offset, uint32_t value)
{
    if (offset == CrcBlock::kStatus && (value & 2u)) {
        armed_ = true;
        armedAtNs_ = capture_.now();
        counted_ = 0;
        errors_ = {};
    }
    inner_->write32(offset, value);
}

CrcUnitBlock::Crcs CrcUnitBlock::frameCrcs(int64_t frame)
{
    CardReadout r = capture_.readout(frame, 0);
    const std::array<uint16_t, 3> masks = {static_cast<uint16_t>(inner_->read32(CrcBlock::kMaskR)),
                                           static_cast<uint16_t>(inner_->read32(CrcBlock::kMaskR + 4)),
                                           static_cast<uint16_t>(inner_->read32(CrcBlock::kMaskR + 8))};
    const VideoSettings& v = r.video;
    std::string key = v.mode.name + "/" + std::to_string(int(v.color)) + "/" + std::to_string(v.depth) + "/" +
                      std::to_string(int(v.pattern)) + "/" + std::to_string(v.motion) + "/" + v.lvdsMap + "/" +
                      std::to_string(masks[0]) + "/" + std::to_string(masks[1]) + "/" + std::to_string(masks[2]);
    for (const auto* bits : {&r.receiver.red, &r.receiver.green, &r.receiver.blue})
        key.append(reinterpret_cast<const char*>(bits->data()), bits->size());
    if (key != pictureKey_) {
        pictureKey_ = key;
        crcs_.clear();
    }
    // The pattern moves by `motion` pixels per frame round the line.
    const uint64_t width = v.mode.hActive ? v.mode.hActive : 1;
    const uint64_t position = uint64_t(static_cast<uint32_t>(v.motion)) * static_cast<uint64_t>(frame) % width;
    auto it = crcs_.find(position);
    if (it == crcs_.end())
        it = crcs_.emplace(position, PictureCrc(r, masks)).first;
    return it->second;
}

void CrcUnitBlock::countUpTo(int64_t frames)
{
    const uint32_t status = inner_->read32(CrcBlock::kStatus);
    const bool againstTargets = ((status >> 2) & 3) == 1;
    Crcs targets{};
    for (uint32_t c = 0; c < 3; ++c)
        targets[c] = inner_->read32(CrcBlock::kTargetR + 4 * c);
    const std::string key = std::to_string(againstTargets) + "/" + std::to_string(targets[0]) + "/" +
                            std::to_string(targets[1]) + "/" + std::to_string(targets[2]);
    if (key != countKey_) {
        countKey_ = key;
        counted_ = 0;
        errors_ = {};
    }
    const int64_t period = capture_.card().signal().framePeriodNs;
    const int64_t first = FloorDiv(armedAtNs_, period);
    for (; counted_ < frames; ++counted_) {
        const int64_t frame = first + counted_;
        const Crcs now = frameCrcs(frame);
        const Crcs before = againstTargets ? targets : frameCrcs(frame - 1);
        bool any = false;
        for (size_t c = 0; c < 3; ++c) {
            if (now[c] != before[c]) {
                ++errors_[c];
                any = true;
            }
        }
        errors_[3] += any ? 1 : 0;
    }
}

uint32_t CrcUnitBlock::read32(uint32_t offset)
{
    const InputSignal& signal = capture_.card().signal();
    const bool running = signal.locked && signal.framePeriodNs > 0;
    if (offset >= CrcBlock::kCrcR && offset < CrcBlock::kCrcR + 12 && running) {
        const int64_t latest = FloorDiv(capture_.now(), signal.framePeriodNs) - 1;
        return frameCrcs(latest)[(offset - CrcBlock::kCrcR) / 4];
    }
    if (!countFrames_ || offset < CrcBlock::kCountR || offset > CrcBlock::kFrameCount)
        return inner_->read32(offset);
    if (!armed_ || !running)
        return 0;
    const int64_t frames = (capture_.now() - armedAtNs_) / signal.framePeriodNs;
    countUpTo(frames);
    if (offset == CrcBlock::kFrameCount)
        return static_cast<uint32_t>(frames);
    if (offset <= kCountT)
        return errors_[(offset - CrcBlock::kCountR) / 4];
    return 0;
}

}  // namespace sim
