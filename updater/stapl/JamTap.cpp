#include "updater/stapl/JamTap.h"

namespace trv::stapl {
namespace {

using S = TapState;

// Next state for TMS 0 and TMS 1, in the order of the enumeration.
constexpr S kNext[kTapStateCount][2] = {
    {S::Idle, S::Reset},       {S::Idle, S::DrSelect},    {S::DrCapture, S::IrSelect}, {S::DrShift, S::DrExit1},
    {S::DrShift, S::DrExit1},  {S::DrPause, S::DrUpdate}, {S::DrPause, S::DrExit2},    {S::DrShift, S::DrUpdate},
    {S::Idle, S::DrSelect},    {S::IrCapture, S::Reset},  {S::IrShift, S::IrExit1},    {S::IrShift, S::IrExit1},
    {S::IrPause, S::IrUpdate}, {S::IrPause, S::IrExit2},  {S::IrShift, S::IrUpdate},   {S::Idle, S::DrSelect},
};

struct NamedState {
    std::string_view name;
    S state;
};

constexpr NamedState kNames[] = {
    {"RESET", S::Reset},       {"IDLE", S::Idle},         {"DRSELECT", S::DrSelect},   {"DRCAPTURE", S::DrCapture},
    {"DRSHIFT", S::DrShift},   {"DREXIT1", S::DrExit1},   {"DRPAUSE", S::DrPause},     {"DREXIT2", S::DrExit2},
    {"DRUPDATE", S::DrUpdate}, {"IRSELECT", S::IrSelect}, {"IRCAPTURE", S::IrCapture}, {"IRSHIFT", S::IrShift},
    {"IREXIT1", S::IrExit1},   {"IRPAUSE", S::IrPause},   {"IREXIT2", S::IrExit2},     {"IRUPDATE", S::IrUpdate},
};

struct PathTable {
    TapPath path[kTapStateCount][kTapStateCount];

    PathTable()
    {
        // Breadth-first search from every state; TMS 0 is tried first so ties
        // prefer staying in the stable states.
        for (int from = 0; from < kTapStateCount; ++from) {
            bool seen[kTapStateCount] = {};
            int queue[kTapStateCount];
            int head = 0, tail = 0;
            queue[tail++] = from;
            seen[from] = true;
            while (head < tail) {
                const int s = queue[head++];
                for (int tms = 0; tms < 2; ++tms) {
                    const int n = static_cast<int>(kNext[s][tms]);
                    if (seen[n])
                        continue;
                    seen[n] = true;
                    TapPath p = path[from][s];
                    p.tms[p.length++] = static_cast<uint8_t>(tms);
                    path[from][n] = p;
                    queue[tail++] = n;
                }
            }
        }
    }
};

}  // namespace

TapState TapNext(TapState state, int tms)
{
    return kNext[static_cast<int>(state)][tms ? 1 : 0];
}

bool TapStateFromName(std::string_view name, TapState& state)
{
    for (const auto& n : kNames) {
        if (n.name == name) {
            state = n.state;
            return true;
        }
    }
    return false;
}

const TapPath& TapShortestPath(TapState from, TapState to)
{
    static const PathTable table;
    return table.path[static_cast<int>(from)][static_cast<int>(to)];
}

}  // namespace trv::stapl
