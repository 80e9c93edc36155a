#pragma once
#include <chrono>
#include <functional>

#include "engine/testing/ManualGuiDispatcher.h"

namespace enginetest {

// Serves the test's GUI thread until done() holds; false after a generous
// real-time limit, so a broken worker fails the test instead of hanging it.
inline bool ServeUntil(trv::ManualGuiDispatcher& gui, const std::function<bool()>& done,
                       std::chrono::seconds limit = std::chrono::seconds(60))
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
