#pragma once
#include <chrono>
#include <functional>

#include "engine/testing/ManualGuiDispatcher.h"
#include "tests/support/SafetyNet.h"

namespace enginetest {

// Serves the test's GUI thread until done() holds: woken by each closure a
// worker queues, and every 2 ms for what a worker changes without one (its
// queues and counters). False only after the limit, the safety net unless
// told, so a broken worker fails the test instead of hanging it.
inline bool ServeUntil(trv::ManualGuiDispatcher& gui, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = testsupport::kSafetyNet)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        gui.processPending();
        gui.WaitForPending(std::chrono::milliseconds(2));
    }
    gui.processPending();
    return true;
}

}  // namespace enginetest
