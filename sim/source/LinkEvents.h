#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace sim {

constexpr uint8_t kEventRollover = 0x44;
constexpr uint8_t kEventVideoStatus = 67;
constexpr uint8_t kEventSyncStatus = 70;
constexpr uint8_t kEventCableStatus = 71;
constexpr uint8_t kEventAviInfoFrame = 130;
// The most data bytes an event carries.
constexpr size_t kMaxEventData = 59;

// One kind of link event: first at atMs, then every everyMs (0: once).
struct LinkEventConfig {
    uint8_t code = 130;
    int64_t atMs = 0;
    int64_t everyMs = 0;
    std::vector<uint8_t> data;
};

// The link events of one input in list order, kept flat: one small row per
// event and all data bytes in one array, so a bench of many thousand events
// costs a few bytes more than its data. The one-off events are also indexed
// by time, so a look at a stretch of the timeline finds them without a walk
// over the whole list.
class LinkEventList {
public:
    // Events one input may list: one a millisecond over two minutes of model
    // time, twice the card's time-stamp wrap at its 0.256 ms tick. Repeating
    // events are walked at every look at the event FIFO, so the cap also
    // bounds that walk.
    static constexpr size_t kMaxEvents = 131072;

    LinkEventList() = default;
    LinkEventList(std::initializer_list<LinkEventConfig> events);

    // Appends an event (data beyond kMaxEventData bytes is dropped).
    void add(uint8_t code, int64_t atMs, int64_t everyMs, const uint8_t* data, size_t size);
    void add(const LinkEventConfig& e) { add(e.code, e.atMs, e.everyMs, e.data.data(), e.data.size()); }
    void clear();
    // Orders the time index after events were added out of time order; until
    // then a look at the timeline walks every one-off event.
    void sortByTime();

    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    LinkEventConfig operator[](size_t i) const;

    uint8_t code(size_t i) const { return rows_[i].code; }
    int64_t atMs(size_t i) const { return rows_[i].atMs; }
    int64_t everyMs(size_t i) const { return rows_[i].everyMs; }
    const uint8_t* data(size_t i) const { return bytes_.data() + rows_[i].dataAt; }
    size_t dataSize(size_t i) const { return rows_[i].length; }

    // The one-off events, by time (list order among equal times) when
    // sorted(), and the repeating ones, as row numbers.
    const std::vector<uint32_t>& once() const { return once_; }
    bool sorted() const { return sorted_; }
    const std::vector<uint32_t>& repeating() const { return repeating_; }

private:
    struct Row {
        int64_t atMs;
        uint32_t everyMs;
        uint32_t dataAt;
        uint8_t code;
        uint8_t length;
    };
    std::vector<Row> rows_;
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> once_;
    std::vector<uint32_t> repeating_;
    bool sorted_ = true;
};

// What a source sends besides its list: events of its own (a link that drops
// and comes back), and the stretches [first, second) of model time in which
// its link is down and it sends none of its listed events.
struct LinkChanges {
    struct Event {
        int64_t timeNs;
        uint8_t code;
        std::vector<uint8_t> data;
    };
    std::vector<Event> events;
    std::vector<std::pair<int64_t, int64_t>> silent;
};

// The header word of an event: code in bits 24-31, length in bytes with the
// header in bits 18-23, the 18-bit time in bits 0-17.
uint32_t EventHeader(uint8_t code, uint32_t lengthBytes, uint64_t tick);
// The words of one event: header, then the data bytes little-endian, the
// last word zero-padded.
std::vector<uint32_t> EventWords(uint8_t code, const std::vector<uint8_t>& data, uint64_t tick);
std::vector<uint32_t> EventWords(uint8_t code, const uint8_t* data, size_t size, uint64_t tick);

// The card stamps events with ticks of tickNs. A listed event happens on a
// whole tick: its "at" and its "every" are rounded to whole ticks (at least
// one), so a repeating event keeps one spacing in the time stamps.
int64_t EventTick(int64_t ms, int64_t tickNs);

// The words the card writes to its event FIFO for the events that happen
// after fromNs up to and including toNs, in time order, with a rollover event
// (0x44, length 4, time 0) whenever the 18-bit time wraps; at most maxWords
// words (the rest of the interval is not generated; the last event may be
// cut, as a full FIFO cuts it).
std::vector<uint32_t> LinkEventWords(const LinkEventList& events, int64_t tickNs, int64_t fromNs, int64_t toNs,
                                     size_t maxWords, const LinkChanges& changes = {});

}  // namespace sim
