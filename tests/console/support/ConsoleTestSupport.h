#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "tests/support/SafetyNet.h"

class QWidget;

namespace consoletest {

// Saves what the widget shows as <build>/test-artifacts/console/<name>.png.
void SaveScreenshot(QWidget& widget, const std::string& name);

// Serves the Qt event loop until pred holds, sleeping until the next event
// (the engine's GUI calls and posted messages, the forms' timers) and checking
// pred after each. pred must follow state that changes with such an event.
// False only when the safety net runs out.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = testsupport::kSafetyNet);

// The same for state no event announces (another process's files or exit, a
// worker's counters): pred is also checked every few milliseconds.
bool PollUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = testsupport::kSafetyNet);

}  // namespace consoletest
