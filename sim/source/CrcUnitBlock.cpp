#include "sim/source/CrcUnitBlock.h"

#include <numeric>

#include "sim/source/CardCapture.h"

namespace sim {
namespace {

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

CrcUnitBlock::CrcUnitBlock(CardCapture& capture, RegisterBlock* inner, bool fromPicture)
    : capture_(capture), inner_(inner), fromPicture_(fromPicture)
{
}

void CrcUnitBlock::reset()
{
    // The register space resets the inner block itself.
    armed_ = false;
    counted_ = 0;
    errors_ = {};
    latched_ = {};
}

void CrcUnitBlock::write32(uint32_t offset, uint32_t value)
{
    if (fromPicture_)
        prepare();
    if (offset == CrcBlock::kStatus && (value & 2u)) {
        armed_ = true;
        armedAtNs_ = capture_.now();
        counted_ = 0;
        errors_ = {};
    }
    inner_->write32(offset, value);
}

void CrcUnitBlock::prepare()
{
    const CardReadout now = capture_.readout(0, 0);
    const auto samePicture = [&](const CardReadout& a) {
        const VideoSettings &v = a.video, &w = now.video;
        return v.mode.name == w.mode.name && v.mode.hActive == w.mode.hActive && v.mode.vActive == w.mode.vActive &&
               v.mode.interlaced == w.mode.interlaced && v.color == w.color && v.depth == w.depth &&
               v.pattern == w.pattern && v.motion == w.motion && v.lvdsMap == w.lvdsMap && a.card == now.card &&
               a.cards == now.cards && a.split == now.split && a.lvds == now.lvds &&
               (!a.lvds || (a.receiver.red == now.receiver.red && a.receiver.green == now.receiver.green &&
                            a.receiver.blue == now.receiver.blue));
    };
    if (havePicture_ && samePicture(picture_))
        return;
    picture_ = now;
    havePicture_ = true;
    ++pictures_;
    // A build still running for the last set-up is waited for here, when
    // the future it ran under is dropped: the set-up rarely changes twice
    // within one build.
    tables_ = std::async(std::launch::async, [setup = now] {
                  return std::shared_ptr<const ShiftedPictureCrcs>(std::make_shared<ShiftedPictureCrcs>(setup));
              }).share();
}

const ShiftedPictureCrcs& CrcUnitBlock::tables()
{
    return *tables_.get();
}

void CrcUnitBlock::refresh()
{
    prepare();
    for (uint32_t c = 0; c < 3; ++c) {
        masks_[c] = static_cast<uint16_t>(inner_->read32(CrcBlock::kMaskR + 4 * c));
        targets_[c] = inner_->read32(CrcBlock::kTargetR + 4 * c);
    }
    againstTargets_ = ((inner_->read32(CrcBlock::kStatus) >> 2) & 3) == 1;
    std::string key = std::to_string(pictures_);
    for (const uint32_t m : masks_)
        key += "/" + std::to_string(m);
    key += "/" + std::to_string(againstTargets_);
    for (const uint32_t t : targets_)
        key += "/" + std::to_string(t);
    if (key == key_)
        return;
    key_ = key;
    counted_ = 0;
    errors_ = {};
    const VideoSettings& v = picture_.video;
    const uint64_t width = v.mode.hActive ? v.mode.hActive : 1;
    cycle_ = width / std::gcd(width, uint64_t(static_cast<uint32_t>(v.motion)) % width);
}

uint64_t CrcUnitBlock::phaseOf(int64_t frame) const
{
    const int64_t cycle = static_cast<int64_t>(cycle_);
    return static_cast<uint64_t>(((frame % cycle) + cycle) % cycle);
}

CrcUnitBlock::Crcs CrcUnitBlock::crcAt(uint64_t phase)
{
    return tables().at(static_cast<uint32_t>(phase), masks_);
}

std::array<bool, 3> CrcUnitBlock::failedAt(uint64_t phase)
{
    const Crcs now = crcAt(phase);
    const Crcs before = againstTargets_ ? targets_ : crcAt((phase + cycle_ - 1) % cycle_);
    return {now[0] != before[0], now[1] != before[1], now[2] != before[2]};
}

void CrcUnitBlock::countUpTo(int64_t frames)
{
    refresh();
    const int64_t first = FloorDiv(armedAtNs_, capture_.card().signal().framePeriodNs);
    const auto add = [&](const std::array<bool, 3>& failed, uint32_t times) {
        for (size_t c = 0; c < 3; ++c)
            errors_[c] += failed[c] ? times : 0;
        errors_[3] += (failed[0] || failed[1] || failed[2]) ? times : 0;
    };
    while (counted_ < frames) {
        const uint64_t phase = phaseOf(first + counted_);
        const int64_t cycles = (frames - counted_) / static_cast<int64_t>(cycle_);
        if (phase == 0 && cycles > 0) {
            // Whole cycles at once: each phase fails the same way every time.
            for (uint64_t p = 0; p < cycle_; ++p)
                add(failedAt(p), static_cast<uint32_t>(cycles));
            counted_ += cycles * static_cast<int64_t>(cycle_);
            continue;
        }
        add(failedAt(phase), 1);
        ++counted_;
    }
}

uint32_t CrcUnitBlock::read32(uint32_t offset)
{
    const InputSignal& signal = capture_.card().signal();
    const bool running = signal.locked && signal.framePeriodNs > 0;
    if (fromPicture_)
        prepare();
    if (offset >= CrcBlock::kCrcR && offset < CrcBlock::kCrcR + 12 && running && fromPicture_) {
        refresh();
        const int64_t latest = FloorDiv(capture_.now(), signal.framePeriodNs) - 1;
        return crcAt(phaseOf(latest))[(offset - CrcBlock::kCrcR) / 4];
    }
    if (!fromPicture_ || offset < CrcBlock::kCountR || offset > CrcBlock::kFrameCount)
        return inner_->read32(offset);
    if (offset == CrcBlock::kCountR) {
        latched_ = {};
        if (armed_ && running) {
            const int64_t frames = (capture_.now() - armedAtNs_) / signal.framePeriodNs;
            countUpTo(frames);
            latched_ = {errors_[0], errors_[1], errors_[2], errors_[3], static_cast<uint32_t>(frames)};
        }
    }
    return latched_[(offset - CrcBlock::kCountR) / 4];
}

}  // namespace sim
