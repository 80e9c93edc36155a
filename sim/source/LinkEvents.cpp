#include "sim/source/LinkEvents.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint64_t kTimeWrap = 0x40000;

struct Occurrence {
    int64_t timeNs;
    int order;  // rollovers first at the same time, then events in list order
    const LinkEventConfig* spec;
};

}  // namespace

uint32_t EventHeader(uint8_t code, uint32_t lengthBytes, uint64_t tick)
{
    return uint32_t(code) << 24 | (lengthBytes & 0x3Fu) << 18 | uint32_t(tick & (kTimeWrap - 1));
}

std::vector<uint32_t> EventWords(uint8_t code, const std::vector<uint8_t>& data, uint64_t tick)
{
    std::vector<uint32_t> words(1 + (data.size() + 3) / 4, 0);
    words[0] = EventHeader(code, static_cast<uint32_t>(4 + data.size()), tick);
    for (size_t i = 0; i < data.size(); ++i)
        words[1 + i / 4] |= uint32_t(data[i]) << (8 * (i % 4));
    return words;
}

std::vector<uint32_t> LinkEventWords(const std::vector<LinkEventConfig>& events, int64_t tickNs, int64_t fromNs,
                                     int64_t toNs, size_t maxWords)
{
    std::vector<uint32_t> out;
    if (toNs <= fromNs || tickNs <= 0 || maxWords == 0)
        return out;
    // No occurrence can need more than maxWords entries from any one source.
    std::vector<Occurrence> occ;
    const int64_t wrapNs = int64_t(kTimeWrap) * tickNs;
    for (int64_t k = fromNs / wrapNs + 1; k * wrapNs <= toNs && occ.size() < maxWords; ++k)
        occ.push_back({k * wrapNs, 0, nullptr});
    int order = 1;
    for (const LinkEventConfig& e : events) {
        const int64_t at = e.atMs * 1'000'000, every = e.everyMs * 1'000'000;
        size_t taken = 0;
        if (every <= 0) {
            if (at > fromNs && at <= toNs)
                occ.push_back({at, order, &e});
        } else {
            int64_t k = at > fromNs ? 0 : (fromNs - at) / every + 1;
            for (; at + k * every <= toNs && taken < maxWords; ++k, ++taken)
                occ.push_back({at + k * every, order, &e});
        }
        ++order;
    }
    std::stable_sort(occ.begin(), occ.end(), [](const Occurrence& a, const Occurrence& b) {
        return a.timeNs != b.timeNs ? a.timeNs < b.timeNs : a.order < b.order;
    });
    for (const Occurrence& o : occ) {
        if (out.size() >= maxWords)
            break;
        const uint64_t tick = static_cast<uint64_t>(o.timeNs / tickNs);
        std::vector<uint32_t> w =
            o.spec ? EventWords(o.spec->code, o.spec->data, tick) : EventWords(kEventRollover, {}, 0);
        out.insert(out.end(), w.begin(), w.end());
    }
    if (out.size() > maxWords)
        out.resize(maxWords);
    return out;
}

}  // namespace sim
