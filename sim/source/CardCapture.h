#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/plx/PlxTypes.h"
#include "sim/core/SimCard.h"
#include "sim/source/CaptureGenerator.h"
#include "sim/source/FrameCache.h"
#include "sim/source/VideoSource.h"

namespace sim {

class CardCapture;

// The cards that carry one source: the master at position 0. The slaves'
// frame stores take their frames from the master's start on, and the
// master's latch picks the frame that every card of the array then sends.
struct CaptureGroup {
    std::vector<CardCapture*> members;  // sized to the array before any card joins
    std::vector<std::pair<std::string, std::shared_ptr<VideoSource>>> sources;
    std::atomic<int64_t> latchedFrame{-1};  // read by the other cards' reads
    std::atomic<int64_t> firstFrame{-1};    // the master store's first frame while it runs
};

// The capture side of one card: frame store, stream multiplexer, audio input,
// link-event feed and the DMA reads, all computed from the model's clock
// when the library touches the card.
class CardCapture {
public:
    static constexpr uint32_t kDmaWindow = 0x105FF0;

    // Frame-store status bits (ARB_STAT1).
    static constexpr uint32_t kStatusSingleCaptured = 1u << 4;
    static constexpr uint32_t kStatusHalted = 1u << 5;
    static constexpr uint32_t kStatusSizeChanged = 1u << 6;
    static constexpr uint32_t kStatusBufferFull = 1u << 7;

    using Inputs = std::vector<std::pair<std::string, std::shared_ptr<VideoSource>>>;
    CardCapture(SimCard& card, Inputs inputs, std::shared_ptr<CaptureGroup> group, int position, int pixelsPerClock);

    SimCard& card() { return card_; }
    int position() const { return position_; }
    int cards() const { return static_cast<int>(group_->members.size()); }
    const std::shared_ptr<CaptureGroup>& group() const { return group_; }
    const Inputs& inputs() const { return inputs_; }
    // The source of the input the card processor has selected.
    VideoSource& activeSource();
    int64_t now() { return card_.clock().nowNs(); }

    // Brings the measured input up to date with the source's script.
    void sync();

    // Frame store. In continuous mode the store fills its slots in order
    // with every (skip + 1)-th frame from the first one after the start; a
    // latch picks the oldest frame held and the read of it frees its slot.
    // A frame that finds every slot full halts the store; the frames held
    // can still be read. In the single-block modes the store takes the first
    // frame only. Fast clock: a new frame is held whenever the last one was
    // read, so the store never fills.
    void arbCommand(uint32_t command);
    // After a reset of the card: nothing stored, nothing running.
    void powerOn();
    uint32_t arbStatus();
    uint32_t framesHeld();
    bool running() const { return running_; }

    // Stream multiplexer: status bits 0 (ready) and 1 (audio block pending).
    bool videoReady();
    bool audioPending();
    void selectStream(uint32_t command) { selected_ = command; }
    bool streamActive() const { return running_ || !audioHeld_; }

    // Audio input control word as written (bit 1 holds the input).
    void audioControl(uint32_t value);
    uint32_t audioMask() const { return audioMask_; }
    uint64_t audioBlocksRead() const { return audioBlocks_; }

    // Moves the events that happened since the last feed into the FIFO.
    void feedEvents(EventFifoBlock& fifo);

    // Takes what the read sends under the card's lock, then releases it
    // while the picture is built.
    PlxStatus transfer(const PlxDmaParams& params, DmaEngine::CardLock& held);
    // What a video read of this card sends now for a frame and field.
    CardReadout readout(int64_t frame, int field);

private:
    uint32_t reg(uint32_t offset) { return card_.registers().read32(offset); }
    int64_t framePeriod() const { return VideoSource::framePeriodNs(startMode_); }
    // The first frame this card's store takes, or -1 while a slave waits
    // for its master's start.
    int64_t storeFirst() const;
    uint32_t slots();
    // Frames the store has taken since the start.
    int64_t framesArrived();
    // Halts a continuous store that a frame found full.
    void checkOverflow();
    // Continuous mode: the oldest frame held, or -1.
    int64_t oldestHeld();
    // Single-block modes: the first frame is complete.
    bool singleCaptured();

    SimCard& card_;
    Inputs inputs_;
    std::shared_ptr<CaptureGroup> group_;
    int position_;
    int pixelsPerClock_;
    bool applied_ = false;
    SourceState appliedState_;
    const VideoSource* appliedSource_ = nullptr;

    bool running_ = false;
    bool everStarted_ = false;
    uint32_t mode_ = 0;
    int64_t startNs_ = 0;
    int64_t firstFrame_ = 0;
    uint32_t step_ = 1;
    VideoMode startMode_;
    int64_t latched_ = -1;
    int reads_ = 0;
    int64_t delivered_ = 0;  // frames read out since the start
    bool halted_ = false;
    int64_t haltArrived_ = 0;  // frames taken before the halt
    uint32_t selected_ = 0;

    bool audioHeld_ = true;
    uint32_t audioMask_ = 0xFF;
    int64_t audioStartNs_ = 0;
    uint64_t audioBlocks_ = 0;

    int64_t eventsFedNs_ = 0;
    std::mutex cacheLock_;  // transfers build outside the card's lock
    FrameCache cache_;
};

// The capture model of a bench card, or null when it has none.
CardCapture* CaptureOf(SimCard& card);

}  // namespace sim
