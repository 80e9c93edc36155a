#pragma once
#include <cstdint>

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

// One input's source, shared by the cards of an array. It owns no state that
// changes: everything follows from its settings and the time.
class VideoSource {
public:
    explicit VideoSource(SourceSettings settings) : settings_(std::move(settings)) {}

    const SourceSettings& settings() const { return settings_; }
    SourceState stateAt(int64_t nowNs) const;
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
    SourceSettings settings_;
};

}  // namespace sim
