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
    SourceState s = scriptedStateAt(nowNs);
    if (hotPlugUsed_.load(std::memory_order_acquire) && unplugged(nowNs))
        s.signal = false;
    return s;
}

SourceState VideoSource::scriptedStateAt(int64_t nowNs) const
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

void VideoSource::hotPlug(int64_t timeNs, bool low)
{
    std::lock_guard<std::mutex> hold(hotPlugLock_);
    hotPlugUsed_.store(true, std::memory_order_release);
    if (low) {
        if (lowSinceNs_ >= 0)
            return;
        lowSinceNs_ = timeNs;
        // Still bringing its link up: the link stays down.
        if (!outages_.empty() && outages_.back().upNs > timeNs) {
            downSinceNs_ = outages_.back().downNs;
            outages_.pop_back();
        }
        return;
    }
    if (lowSinceNs_ < 0)
        return;
    if (downSinceNs_ >= 0)
        outages_.push_back({downSinceNs_, timeNs + kRelinkNs});
    else if (timeNs - lowSinceNs_ >= kUnplugAfterNs)
        outages_.push_back({lowSinceNs_ + kUnplugAfterNs, timeNs + kRelinkNs});
    lowSinceNs_ = downSinceNs_ = -1;
}

std::vector<VideoSource::Outage> VideoSource::outages() const
{
    std::lock_guard<std::mutex> hold(hotPlugLock_);
    std::vector<Outage> all = outages_;
    if (lowSinceNs_ >= 0)
        all.push_back({downSinceNs_ >= 0 ? downSinceNs_ : lowSinceNs_ + kUnplugAfterNs, INT64_MAX});
    return all;
}

bool VideoSource::unplugged(int64_t nowNs) const
{
    // Asked at every look at the card's registers: no copy of the list.
    std::lock_guard<std::mutex> hold(hotPlugLock_);
    if (lowSinceNs_ >= 0 && nowNs >= (downSinceNs_ >= 0 ? downSinceNs_ : lowSinceNs_ + kUnplugAfterNs))
        return true;
    for (auto o = outages_.rbegin(); o != outages_.rend(); ++o)
        if (nowNs >= o->downNs && nowNs < o->upNs)
            return true;
    return false;
}

LinkChanges VideoSource::linkChanges(int64_t fromNs, int64_t toNs) const
{
    LinkChanges changes;
    if (!hotPlugUsed_.load(std::memory_order_acquire))
        return changes;
    const auto add = [&](int64_t timeNs, uint8_t code, std::vector<uint8_t> data) {
        if (timeNs > fromNs && timeNs <= toNs)
            changes.events.push_back({timeNs, code, std::move(data)});
    };
    // The video status the card reports late, of the mode the source has then.
    const auto videoStatus = [&](int64_t changeNs, bool valid) {
        const VideoMode mode = scriptedStateAt(changeNs).mode;
        add(changeNs + kVideoStatusFrames * framePeriodNs(mode), kEventVideoStatus, videoStatusData(mode, valid));
    };
    for (const Outage& o : outages()) {
        changes.silent.emplace_back(o.downNs, o.upNs);
        add(o.downNs, kEventCableStatus, {0});
        add(o.downNs, kEventSyncStatus, {0});
        videoStatus(o.downNs, false);
        if (o.upNs == INT64_MAX)
            continue;
        add(o.upNs, kEventCableStatus, {1});
        add(o.upNs, kEventSyncStatus, {1});
        videoStatus(o.upNs, true);
    }
    std::stable_sort(changes.events.begin(), changes.events.end(),
                     [](const LinkChanges::Event& a, const LinkChanges::Event& b) { return a.timeNs < b.timeNs; });
    return changes;
}

std::vector<uint8_t> VideoSource::videoStatusData(const VideoMode& m, bool valid) const
{
    // D0 bit 0 not muted, bit 1 valid; D1 colour format, depth code, HDMI
    // mode, interlace; D2-D3 frame rate in 0.1 Hz, D4-D7 pixel clock in kHz,
    // D8-D9 width, D10-D11 height, D12 the 3D structure (15: none).
    std::vector<uint8_t> d(13, 0);
    d[0] = static_cast<uint8_t>(0x01 | (valid ? 0x02 : 0));
    if (!valid)
        return d;
    const VideoSettings& v = settings_.video;
    const int color = v.color == ColorFormat::YCbCr422 ? 1 : v.color == ColorFormat::YCbCr444 ? 2 : 0;
    d[1] = static_cast<uint8_t>(color | ((v.depth - 6) / 2) << 2 | (settings_.hdmi ? 0x40 : 0) |
                                (m.interlaced ? 0x80 : 0));
    const double total = double(m.hTotal()) * m.vTotal();
    const auto rate10 =
        static_cast<uint32_t>(total > 0 ? m.pixelClockHz * (m.interlaced ? 20.0 : 10.0) / total + 0.5 : 0);
    const auto put = [&d](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            d[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(2, rate10, 2);
    put(4, m.pixelClockHz / 1000, 4);
    put(8, m.hActive, 2);
    put(10, m.frameLines(), 2);
    d[12] = 15;
    return d;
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
