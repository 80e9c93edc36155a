#include "sim/source/LinkEvents.h"

#include <algorithm>

namespace sim {
namespace {

constexpr int64_t kTimeWrap = 0x40000;

// One event on the card's time line. Rollovers come first at the same tick,
// then the listed events in list order, then the source's own.
struct Occurrence {
    int64_t tick;
    uint32_t order;
    int64_t what;  // row of the list; -1 a rollover; -2 - k the source's own event k
    bool operator<(const Occurrence& o) const { return tick != o.tick ? tick < o.tick : order < o.order; }
};

bool Silent(const LinkChanges& changes, int64_t timeNs)
{
    for (const auto& [from, to] : changes.silent)
        if (timeNs >= from && timeNs < to)
            return true;
    return false;
}

// Keeps the earliest `limit` occurrences once twice as many are held: only
// those can reach the FIFO, as every event takes a word at least.
void Trim(std::vector<Occurrence>& occ, size_t limit)
{
    if (occ.size() / 2 <= limit)
        return;
    std::nth_element(occ.begin(), occ.begin() + static_cast<std::ptrdiff_t>(limit), occ.end());
    occ.resize(limit);
}

}  // namespace

LinkEventList::LinkEventList(std::initializer_list<LinkEventConfig> events)
{
    for (const LinkEventConfig& e : events)
        add(e);
    sortByTime();
}

void LinkEventList::add(uint8_t code, int64_t atMs, int64_t everyMs, const uint8_t* data, size_t size)
{
    size = std::min(size, kMaxEventData);
    const auto row = static_cast<uint32_t>(rows_.size());
    rows_.push_back(Row{atMs, static_cast<uint32_t>(std::clamp<int64_t>(everyMs, 0, UINT32_MAX)),
                        static_cast<uint32_t>(bytes_.size()), code, static_cast<uint8_t>(size)});
    bytes_.insert(bytes_.end(), data, data + size);
    if (everyMs > 0) {
        repeating_.push_back(row);
        return;
    }
    if (!once_.empty() && atMs < rows_[once_.back()].atMs)
        sorted_ = false;
    once_.push_back(row);
}

void LinkEventList::sortByTime()
{
    std::stable_sort(once_.begin(), once_.end(),
                     [this](uint32_t a, uint32_t b) { return rows_[a].atMs < rows_[b].atMs; });
    sorted_ = true;
}

void LinkEventList::clear()
{
    rows_.clear();
    bytes_.clear();
    once_.clear();
    repeating_.clear();
    sorted_ = true;
}

LinkEventConfig LinkEventList::operator[](size_t i) const
{
    return LinkEventConfig{code(i), atMs(i), everyMs(i), std::vector<uint8_t>(data(i), data(i) + dataSize(i))};
}

uint32_t EventHeader(uint8_t code, uint32_t lengthBytes, uint64_t tick)
{
    return uint32_t(code) << 24 | (lengthBytes & 0x3Fu) << 18 | uint32_t(tick & (kTimeWrap - 1));
}

std::vector<uint32_t> EventWords(uint8_t code, const uint8_t* data, size_t size, uint64_t tick)
{
    std::vector<uint32_t> words(1 + (size + 3) / 4, 0);
    words[0] = EventHeader(code, static_cast<uint32_t>(4 + size), tick);
    for (size_t i = 0; i < size; ++i)
        words[1 + i / 4] |= uint32_t(data[i]) << (8 * (i % 4));
    return words;
}

std::vector<uint32_t> EventWords(uint8_t code, const std::vector<uint8_t>& data, uint64_t tick)
{
    return EventWords(code, data.data(), data.size(), tick);
}

int64_t EventTick(int64_t ms, int64_t tickNs)
{
    return (ms * 1'000'000 + tickNs / 2) / tickNs;
}

std::vector<uint32_t> LinkEventWords(const LinkEventList& events, int64_t tickNs, int64_t fromNs, int64_t toNs,
                                     size_t maxWords, const LinkChanges& changes)
{
    std::vector<uint32_t> out;
    if (toNs <= fromNs || tickNs <= 0 || maxWords == 0)
        return out;
    // Ticks first..last happen in the interval.
    const int64_t first = fromNs / tickNs + 1, last = toNs / tickNs;
    std::vector<Occurrence> occ;
    for (int64_t k = first / kTimeWrap + (first % kTimeWrap != 0); k * kTimeWrap <= last && occ.size() < maxWords; ++k)
        occ.push_back({k * kTimeWrap, 0, -1});
    const auto listed = [&](uint32_t row, int64_t tick) {
        if (!Silent(changes, tick * tickNs))
            occ.push_back({tick, 1 + row, row});
    };
    const std::vector<uint32_t>& once = events.once();
    if (events.sorted()) {
        auto it = std::lower_bound(once.begin(), once.end(), first,
                                   [&](uint32_t r, int64_t t) { return EventTick(events.atMs(r), tickNs) < t; });
        for (size_t taken = 0; it != once.end() && taken < maxWords; ++it, ++taken) {
            const int64_t tick = EventTick(events.atMs(*it), tickNs);
            if (tick > last)
                break;
            listed(*it, tick);
        }
    } else {
        for (uint32_t row : once) {
            const int64_t tick = EventTick(events.atMs(row), tickNs);
            if (tick >= first && tick <= last)
                listed(row, tick);
            Trim(occ, maxWords);
        }
    }
    for (uint32_t row : events.repeating()) {
        const int64_t at = EventTick(events.atMs(row), tickNs);
        const int64_t step = std::max<int64_t>(1, EventTick(events.everyMs(row), tickNs));
        int64_t k = at >= first ? 0 : (first - at + step - 1) / step;
        for (size_t taken = 0; at + k * step <= last && taken < maxWords; ++k, ++taken)
            listed(row, at + k * step);
        Trim(occ, maxWords);
    }
    for (size_t i = 0; i < changes.events.size(); ++i) {
        const LinkChanges::Event& e = changes.events[i];
        if (e.timeNs > fromNs && e.timeNs <= toNs)
            occ.push_back({e.timeNs / tickNs, static_cast<uint32_t>(1 + events.size() + i), -2 - int64_t(i)});
    }
    std::sort(occ.begin(), occ.end());
    for (const Occurrence& o : occ) {
        if (out.size() >= maxWords)
            break;
        const auto tick = static_cast<uint64_t>(o.tick);
        std::vector<uint32_t> w;
        if (o.what == -1) {
            w = EventWords(kEventRollover, nullptr, 0, 0);
        } else if (o.what >= 0) {
            const auto row = static_cast<size_t>(o.what);
            w = EventWords(events.code(row), events.data(row), events.dataSize(row), tick);
        } else {
            const LinkChanges::Event& e = changes.events[static_cast<size_t>(-2 - o.what)];
            w = EventWords(e.code, e.data, tick);
        }
        out.insert(out.end(), w.begin(), w.end());
    }
    if (out.size() > maxWords)
        out.resize(maxWords);
    return out;
}

}  // namespace sim
