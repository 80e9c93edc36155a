#include "updater/jtag/TapState.h"

namespace trv::upd {
namespace {

struct PathTable {
    TapPath path[kTapStateCount][kTapStateCount];

    PathTable()
    {
        // Breadth-first from every state; TMS 0 is tried first.
        for (int from = 0; from < kTapStateCount; ++from) {
            bool seen[kTapStateCount] = {};
            int queue[kTapStateCount];
            int head = 0, tail = 0;
            queue[tail++] = from;
            seen[from] = true;
            while (head < tail) {
                const int s = queue[head++];
                for (int tms = 0; tms < 2; ++tms) {
                    const int n = kTapStates[s].next[tms];
                    if (seen[n])
                        continue;
                    seen[n] = true;
                    TapPath p = path[from][s];
                    p.tms[p.length++] = static_cast<std::uint8_t>(tms);
                    path[from][n] = p;
                    queue[tail++] = n;
                }
            }
        }
    }
};

}  // namespace

bool TapStateFromStaplName(std::string_view name, TapState& state)
{
    for (const TapStateRow& row : kTapStates) {
        if (row.staplName == name) {
            state = row.state;
            return true;
        }
    }
    return false;
}

const TapPath& ShortestTapPath(TapState from, TapState to)
{
    static const PathTable table;
    return table.path[from][to];
}

}  // namespace trv::upd
