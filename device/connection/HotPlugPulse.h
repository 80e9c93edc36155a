#pragma once
// Holds a connector's hot-plug line low for a while, so the source sees the
// sink leave and come back.
#include "platform/clock/Sleeper.h"
#include "trvapi32_errors.h"

#include <functional>

namespace trv::dev {

constexpr int kHotPlugPulseMinMs = 1;
constexpr int kHotPlugPulseMaxMs = 500;

// setLow(true) drives the line low, setLow(false) releases it. Blocks for
// the pulse; -2 outside 1-500 ms.
inline int PulseHotPlug(int milliseconds, const std::function<void(bool)>& setLow)
{
    if (milliseconds < kHotPlugPulseMinMs || milliseconds > kHotPlugPulseMaxMs)
        return ERR_INVALID_PARAMETER;
    setLow(true);
    trv::SleepMs(milliseconds);
    setLow(false);
    return 0;
}

}  // namespace trv::dev
