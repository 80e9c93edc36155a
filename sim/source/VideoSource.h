#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/core/InputSignal.h"
#include "sim/source/SourceSettings.h"

namespace sim {

// The signal state of a source at one moment, after its fault script.
struct SourceState {
    VideoMode mode;
    bool signal = true;
    uint32_t overClockHz = 0;  // 0: the mode's own clock
    bool storeFull = false;
    bool operator==(const SourceState& o) const
    {
        return mode.name == o.mode.name && mode.vActive == o.mode.vActive && signal == o.signal &&
               overClockHz == o.overClockHz && storeFull == o.storeFull;
    }
};

// One input's source, shared by the cards of an array. Everything follows
// from its settings and the time, except its answer to the sink's hot-plug
// line: a line held low long enough takes its link down until the line is
// back and the source has read the EDID again.
class VideoSource {
public:
    // A source takes a line low for this long for a sink that went away;
    // shorter pulses it ignores. Once the line is back it reads the EDID again
    // and brings its link up after kRelinkNs.
    static constexpr int64_t kUnplugAfterNs = 100'000'000;
    static constexpr int64_t kRelinkNs = 200'000'000;
    // The card reports a video status this many frame periods after the
    // change it describes.
    static constexpr int64_t kVideoStatusFrames = 32;

    explicit VideoSource(SourceSettings settings) : settings_(std::move(settings)) {}

    const SourceSettings& settings() const { return settings_; }
    SourceState stateAt(int64_t nowNs) const;

    // The sink's hot-plug line went low (true) or back high at timeNs; the
    // times come in order.
    void hotPlug(int64_t timeNs, bool low);
    // The link events of the hot-plug answer in (fromNs, toNs] (cable, sync
    // and video status) and the stretches without a link.
    LinkChanges linkChanges(int64_t fromNs, int64_t toNs) const;
    // The video settings with the mode in force at nowNs.
    VideoSettings videoAt(int64_t nowNs) const;

    // The share of a mode that one of `cards` cards measures.
    static VideoMode cardMode(const VideoMode& m, int cards);
    // What a card measures of this state.
    void applyState(const SourceState& state, int cards, int pixelsPerClock, InputSignal* signal) const;
    // Frame period of a mode in nanoseconds; frame f of the source lasts from
    // f * period to (f + 1) * period on the model's clock.
    static int64_t framePeriodNs(const VideoMode& m);

private:
    // A stretch without a link: from downNs until upNs.
    struct Outage {
        int64_t downNs;
        int64_t upNs;
    };
    SourceState scriptedStateAt(int64_t nowNs) const;
    // The data of a video status event for a mode (valid) or for no video.
    std::vector<uint8_t> videoStatusData(const VideoMode& m, bool valid) const;
    bool unplugged(int64_t nowNs) const;
    // The stretches so far, the one under way last (up at INT64_MAX).
    std::vector<Outage> outages() const;

    SourceSettings settings_;
    std::atomic<bool> hotPlugUsed_{false};
    mutable std::mutex hotPlugLock_;
    std::vector<Outage> outages_;
    int64_t lowSinceNs_ = -1;   // the line is low since then
    int64_t downSinceNs_ = -1;  // the line went low again before the link was back
};

}  // namespace sim
