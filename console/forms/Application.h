#pragma once
#include <functional>

namespace trv::console {

// Ends the console's message loop; the normal shutdown follows when it
// returns. Without a handler installed it ends Qt's loop.
void EndApplication();
// Installs what EndApplication does; returns the previous handler.
std::function<void()> SetEndApplication(std::function<void()> handler);

}  // namespace trv::console
