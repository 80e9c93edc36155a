#pragma once
#include <chrono>
#include <functional>
#include <string>

class QWidget;

namespace consoletest {

// Saves what the widget shows as <build>/test-artifacts/console/<name>.png.
void SaveScreenshot(QWidget& widget, const std::string& name);

// Serves the Qt event loop (and with it the engine's GUI calls) until pred
// holds or the limit passes; returns pred's last value.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::milliseconds(20000));

}  // namespace consoletest
