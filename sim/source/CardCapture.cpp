#include "sim/source/CardCapture.h"

#include <algorithm>
#include <cstring>

#include "sim/source/AudioTones.h"
#include "sim/source/CaptureDma.h"
#include "sim/source/LinkEvents.h"

namespace sim {
namespace {

constexpr uint32_t kAwdXStart = 0x01010, kAwdXActive = 0x01014, kAwdEvenYStart = 0x01018, kAwdYActive = 0x0101C;
constexpr uint32_t kDfControl = 0x06004;
constexpr uint32_t kArbSeqLen = 0x10010, kArbSlotsMinus1 = 0x10034;
constexpr uint32_t kLvdsRed = 0x0C050, kLvdsGreen = 0x0C090, kLvdsBlue = 0x0C0D0;
// Larger windows than any mode has are register garbage, not a picture.
constexpr uint32_t kMaxWidth = 16384, kMaxLines = 8192;
// The slot table's length.
constexpr uint32_t kMaxSlots = 1023;

bool SameSize(const VideoMode& a, const VideoMode& b)
{
    return a.hActive == b.hActive && a.frameLines() == b.frameLines() && a.interlaced == b.interlaced;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void ReportLink(const SourceState& state, LinkStatusReport& link)
{
    const VideoMode& m = state.mode;
    link.flags = static_cast<uint8_t>((link.flags & ~0x03) | (m.interlaced ? 0 : 0x01) | (state.signal ? 0x02 : 0));
    link.width = static_cast<uint16_t>(m.hActive);
    link.height = static_cast<uint16_t>(m.frameLines());
    link.pixelClockKHz = state.signal ? (state.overClockHz ? state.overClockHz : m.pixelClockHz) / 1000 : 0;
    const double total = double(m.hTotal()) * m.vTotal();
    // Interlaced modes report their field rate.
    link.frameRate10 =
        total > 0 ? static_cast<uint16_t>(m.pixelClockHz * (m.interlaced ? 20.0 : 10.0) / total + 0.5) : 0;
}

}  // namespace

CardCapture::CardCapture(SimCard& card, Inputs inputs, std::shared_ptr<CaptureGroup> group, int position,
                         int pixelsPerClock)
    : card_(card),
      inputs_(std::move(inputs)),
      group_(std::move(group)),
      position_(position),
      pixelsPerClock_(pixelsPerClock)
{
}

VideoSource& CardCapture::activeSource()
{
    // The HDMI/DVI card's processor switches between its two inputs.
    size_t index = 0;
    if (inputs_.size() > 1 && card_.processorData().control == 1)
        index = 1;
    return *inputs_.at(index).second;
}

void CardCapture::sync()
{
    VideoSource& src = activeSource();
    const SourceState state = src.stateAt(now());
    if (applied_ && appliedSource_ == &src && state == appliedState_)
        return;
    src.applyState(state, cards(), pixelsPerClock_, &card_.signal());
    // What the card processor reports of the link follows the script; the
    // first state is the configuration's, which the processor already has.
    if (applied_ && appliedSource_ == &src)
        ReportLink(state, card_.processorData().link);
    applied_ = true;
    appliedSource_ = &src;
    appliedState_ = state;
}

int64_t CardCapture::storeFirst() const
{
    if (position_ == 0)
        return firstFrame_;
    // A slave stores from the master's first frame on; a value from before
    // its own start belongs to an earlier capture.
    const int64_t master = group_->firstFrame.load();
    return master >= firstFrame_ ? master : -1;
}

uint32_t CardCapture::slots()
{
    return std::min<uint32_t>(reg(kArbSlotsMinus1), kMaxSlots - 1) + 1;
}

int64_t CardCapture::framesArrived()
{
    if (halted_)
        return haltArrived_;
    const int64_t first = storeFirst();
    if (first < 0)
        return 0;
    // As fast as possible: the next frame is there whenever the library looks.
    if (card_.clock().mode() == ClockMode::Fast)
        return delivered_ + 1;
    const int64_t complete = FloorDiv(now(), framePeriod()) - 1;
    return complete < first ? 0 : (complete - first) / step_ + 1;
}

void CardCapture::checkOverflow()
{
    if (!running_ || mode_ != 1 || halted_)
        return;
    // The read count only changes at a read, which checks first: a store
    // found over full now was full when the frame that overflowed came.
    const int64_t room = slots();
    if (framesArrived() - delivered_ > room) {
        halted_ = true;
        haltArrived_ = delivered_ + room;
    }
}

int64_t CardCapture::oldestHeld()
{
    checkOverflow();
    if (framesArrived() <= delivered_)
        return -1;
    return storeFirst() + delivered_ * step_;
}

bool CardCapture::singleCaptured()
{
    if (card_.clock().mode() == ClockMode::Fast)
        return true;
    return FloorDiv(now(), framePeriod()) - 1 >= firstFrame_;
}

void CardCapture::powerOn()
{
    running_ = false;
    everStarted_ = false;
    selected_ = 0;
    halted_ = false;
    if (position_ == 0)
        group_->firstFrame = -1;
}

void CardCapture::arbCommand(uint32_t command)
{
    sync();
    switch (command) {
        case 1:
            running_ = false;
            if (position_ == 0)
                group_->firstFrame = -1;
            break;
        case 2:
            if (running_) {
                latched_ = mode_ == 1 ? oldestHeld() : (singleCaptured() ? firstFrame_ : -1);
                reads_ = 0;
                if (position_ == 0)
                    group_->latchedFrame = latched_;
            }
            break;
        case 0x10:
        case 0x30:
        case 0x40:
        case 0x50: {
            const int64_t t = now();
            startMode_ = activeSource().stateAt(t).mode;
            const int64_t period = framePeriod();
            running_ = true;
            everStarted_ = true;
            mode_ = command >> 4;
            startNs_ = t;
            firstFrame_ = FloorDiv(t + period - 1, period);
            step_ = (reg(kArbSeqLen) & 0x1FF) + 1;
            latched_ = -1;
            reads_ = 0;
            delivered_ = 0;
            halted_ = false;
            haltArrived_ = 0;
            if (position_ == 0) {
                group_->latchedFrame = -1;
                group_->firstFrame = firstFrame_;
            }
            break;
        }
        default:
            break;
    }
}

uint32_t CardCapture::arbStatus()
{
    sync();
    if (!running_)
        return 0;
    checkOverflow();
    const SourceState state = activeSource().stateAt(now());
    uint32_t bits = 0;
    if (mode_ != 1 && singleCaptured())
        bits |= kStatusSingleCaptured;
    if (halted_ || state.storeFull)
        bits |= kStatusHalted | kStatusBufferFull;
    // A lost signal leaves no frame of the size the store was started for.
    if (!state.signal || !SameSize(state.mode, startMode_))
        bits |= kStatusSizeChanged;
    return bits;
}

uint32_t CardCapture::framesHeld()
{
    if (!running_)
        return 0;
    if (mode_ != 1)
        return singleCaptured() && delivered_ == 0 ? 1 : 0;
    checkOverflow();
    return static_cast<uint32_t>(std::max<int64_t>(framesArrived() - delivered_, 0));
}

bool CardCapture::videoReady()
{
    sync();
    if (!running_)
        return false;
    const SourceState state = activeSource().stateAt(now());
    if (!state.signal || state.storeFull || !SameSize(state.mode, startMode_))
        return false;
    // The multiplexer offers the frame the last latch picked.
    if (mode_ == 1)
        return latched_ >= 0;
    return singleCaptured() && delivered_ == 0;
}

bool CardCapture::audioPending()
{
    if (audioHeld_ || (audioMask_ & 0xFF) == 0)
        return false;
    const uint32_t rate = activeSource().settings().audio.rate;
    const int64_t elapsedUs = (now() - audioStartNs_) / 1000;
    const uint64_t complete = elapsedUs <= 0 ? 0 : uint64_t(elapsedUs) * rate / kAudioBlockSamples / 1'000'000;
    return complete > audioBlocks_;
}

void CardCapture::audioControl(uint32_t value)
{
    const bool held = (value & 2) != 0;
    if (audioHeld_ && !held) {
        audioStartNs_ = now();
        audioBlocks_ = 0;
    }
    audioHeld_ = held;
    audioMask_ = (value >> 8) & 0xFF;
}

void CardCapture::feedEvents(EventFifoBlock& fifo)
{
    const int64_t t = now();
    if (t <= eventsFedNs_)
        return;
    // An overflowed FIFO takes nothing until it is cleared: what happens
    // meanwhile is lost.
    if (!fifo.overflowed()) {
        const VideoSource& src = activeSource();
        const SourceSettings& s = src.settings();
        const size_t room = EventFifoBlock::kCapacity - std::min(fifo.held(), EventFifoBlock::kCapacity);
        // One word more than fits, so a full FIFO notices its overflow.
        fifo.pushEvents(
            LinkEventWords(s.events, s.tickNs, eventsFedNs_, t, room + 1, src.linkChanges(eventsFedNs_, t)));
    }
    eventsFedNs_ = t;
}

CardReadout CardCapture::readout(int64_t frame, int field)
{
    sync();
    CardReadout r;
    r.video = activeSource().videoAt(now());
    r.frame = static_cast<uint32_t>(std::max<int64_t>(frame, 0));
    r.field = r.video.mode.interlaced ? field : 0;
    r.pixelFormat = PixelFormatFromControl(reg(kDfControl));
    const InputSignal& sig = card_.signal();
    const uint32_t xStart = reg(kAwdXStart), yStart = reg(kAwdEvenYStart);
    r.x0 = xStart > sig.hStart ? xStart - sig.hStart : 0;
    r.y0 = yStart > sig.vStartEven ? yStart - sig.vStartEven : 0;
    r.width = std::min(reg(kAwdXActive), kMaxWidth);
    r.lines = std::min(reg(kAwdYActive), kMaxLines);
    r.card = position_;
    r.cards = cards();
    r.split = activeSource().settings().split;
    r.lvds = card_.spec().model == CardModel::Lvds;
    if (r.lvds) {
        for (uint32_t i = 0; i < 12; ++i) {
            r.receiver.red[i] = static_cast<uint8_t>(std::min<uint32_t>(reg(kLvdsRed + 4 * i), 35));
            r.receiver.green[i] = static_cast<uint8_t>(std::min<uint32_t>(reg(kLvdsGreen + 4 * i), 35));
            r.receiver.blue[i] = static_cast<uint8_t>(std::min<uint32_t>(reg(kLvdsBlue + 4 * i), 35));
        }
    }
    r.statusBits = arbStatus() & 0x1F0;
    return r;
}

PlxStatus CardCapture::transfer(const PlxDmaParams& params, DmaEngine::CardLock& held)
{
    auto* out = static_cast<uint8_t*>(params.UserBuffer);
    const size_t bytes = params.ByteCount;
    if (bytes == 0)
        return ApiSuccess;
    if (params.LocalAddr != kDmaWindow || params.Direction != PlxDmaLocalToPci) {
        std::memset(out, 0, bytes);
        return ApiSuccess;
    }
    const uint32_t selected = selected_;
    selected_ = 0;
    if (selected == 2) {
        GenerateAudioBlock(activeSource().settings().audio, audioMask_, audioBlocks_++, out, bytes);
        return ApiSuccess;
    }
    if (!everStarted_) {
        // Nothing was ever stored: the frame store's memory is still clear.
        std::memset(out, 0, bytes);
        return ApiSuccess;
    }
    // Every card of an array sends the frame its master latched.
    const int64_t master = group_->latchedFrame.load();
    int64_t frame = position_ != 0 && master >= 0 ? master : latched_;
    const bool stored = latched_ >= 0;
    if (!stored)  // nothing latched: what the input shows now, and no slot is freed
        frame =
            std::max<int64_t>(0, FloorDiv(now(), VideoSource::framePeriodNs(activeSource().stateAt(now()).mode)) - 1);
    const CardReadout r = readout(frame, reads_ % 2);
    ++reads_;
    if (stored && (!r.video.mode.interlaced || r.field == 1)) {
        ++delivered_;
        latched_ = -1;
    }
    // The readout is a copy of everything the bytes depend on.
    held.unlock();
    std::lock_guard<std::mutex> building(cacheLock_);
    cache_.generate(r, out, bytes);
    return ApiSuccess;
}

CardCapture* CaptureOf(SimCard& card)
{
    auto* dma = dynamic_cast<CaptureDma*>(&card.dmaEngine());
    return dma ? &dma->capture() : nullptr;
}

}  // namespace sim
