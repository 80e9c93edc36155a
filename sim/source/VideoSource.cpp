#include "sim/source/VideoSource.h"

#include <algorithm>

#include "sim/timing/SignalFromMode.h"

namespace sim {
namespace {

bool Active(const FaultStep& f, int64_t nowNs)
{
    const int64_t at = f.atMs * 1'000'000;
    return nowNs >= at && (f.forMs == 0 || nowNs < at + f.forMs * 1'000'000);
}

// Frames an unstable source goes through before a height repeats.
constexpr int64_t kUnstableHeights = 255;

// The mode of frame k of an unstable source: fewer active lines than the
// mode, a different count every frame; the blanking takes the difference so
// the frame period stays the mode's.
VideoMode Unstable(const VideoMode& m, int64_t k)
{
    VideoMode u = m;
    const uint32_t less = std::min<uint32_t>(static_cast<uint32_t>(1 + k % kUnstableHeights), m.vActive - 1);
    u.vActive -= less;
    u.vBack += less;
    return u;
}

}  // namespace

SourceState VideoSource::stateAt(int64_t nowNs) const
{
    SourceState s;
    s.mode = settings_.video.mode;
    for (const FaultStep& f : settings_.faults) {
        if (!Active(f, nowNs))
            continue;
        switch (f.kind) {
            case FaultKind::NoSignal:
                s.signal = false;
                break;
            case FaultKind::SizeChange:
                s.mode = f.mode;
                break;
            case FaultKind::OverClock:
                s.overClockHz = f.pixelClockHz;
                break;
            case FaultKind::StoreFull:
                s.storeFull = true;
                break;
            case FaultKind::Unstable:
                s.mode = Unstable(s.mode, (nowNs - f.atMs * 1'000'000) / framePeriodNs(s.mode));
                break;
        }
    }
    return s;
}

VideoSettings VideoSource::videoAt(int64_t nowNs) const
{
    VideoSettings v = settings_.video;
    v.mode = stateAt(nowNs).mode;
    return v;
}

VideoMode VideoSource::cardMode(const VideoMode& m, int cards)
{
    if (cards <= 1)
        return m;
    VideoMode c = m;
    const uint32_t n = static_cast<uint32_t>(cards);
    c.pixelClockHz = m.pixelClockHz / n;
    c.hActive = m.hActive / n;
    c.hFront = m.hFront / n;
    c.hSync = m.hSync / n;
    c.hBack = m.hBack / n;
    return c;
}

void VideoSource::applyState(const SourceState& state, int cards, int pixelsPerClock, InputSignal* signal) const
{
    ApplyVideoMode(cardMode(state.mode, cards), pixelsPerClock, signal);
    signal->linkFlag0 = state.signal && (settings_.linkFlags & 1);
    signal->linkFlag1 = state.signal && (settings_.linkFlags & 2);
    signal->locked = state.signal;
    if (!state.signal)
        signal->pixelClockHz = 0;
    else if (state.overClockHz)
        signal->pixelClockHz = state.overClockHz;
}

int64_t VideoSource::framePeriodNs(const VideoMode& m)
{
    if (m.pixelClockHz == 0)
        return 16'666'667;
    const int64_t period = static_cast<int64_t>(double(m.hTotal()) * m.vTotal() * 1e9 / m.pixelClockHz + 0.5);
    return period > 0 ? period : 1;
}

}  // namespace sim
