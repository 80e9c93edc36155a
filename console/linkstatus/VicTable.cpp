#include "console/linkstatus/VicTable.h"

namespace trv::console {

bool WithinTolerance(double tolerance, double measured, double reference)
{
    return reference + reference * tolerance > measured && reference - reference * tolerance < measured;
}

std::string VicName(int nameIndex)
{
    if (nameIndex < 0 || nameIndex >= static_cast<int>(kVicNames.size()))
        return "(VIC: ERROR) ";
    return kVicNames[static_cast<size_t>(nameIndex)];
}

std::string LookupVic(const VicTiming& m)
{
    constexpr double kTolerance = 0.01;
    for (const VicTiming& row : kVicTimings) {
        const bool same = row.hActive == m.hActive && row.vActive == m.vActive && row.interlaced == m.interlaced &&
                          row.hTotal == m.hTotal && row.vTotal == m.vTotal && row.hFrontPorch == m.hFrontPorch &&
                          row.hSyncWidth == m.hSyncWidth && row.hBackPorch == m.hBackPorch &&
                          row.hSyncPositive == m.hSyncPositive && row.vFrontPorch == m.vFrontPorch &&
                          row.vSyncWidth == m.vSyncWidth && row.vBackPorch == m.vBackPorch &&
                          row.vSyncPositive == m.vSyncPositive;
        if (same && WithinTolerance(kTolerance, m.pixelClock, row.pixelClock) &&
            WithinTolerance(kTolerance, m.frameRate, row.frameRate))
            return VicName(row.nameIndex);
    }
    return VicName(0);
}

}  // namespace trv::console
