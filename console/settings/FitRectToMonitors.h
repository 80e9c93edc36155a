#pragma once
#include <vector>

namespace trv::console {

// A monitor's bounds in desktop coordinates.
struct MonitorRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool primary = false;
};

// Keeps a window rectangle visible on the given monitors (in the system's
// order): a rectangle strictly inside a monitor stays; otherwise it is pushed
// (and shrunk) into the monitor that holds the largest part of it measured
// from a corner inside that monitor; with no such monitor it is centred on the
// primary one at its size. Sums and products are taken in 64 bits, so any
// stored values are safe.
void FitRectToMonitors(int& left, int& top, int& height, int& width, const std::vector<MonitorRect>& monitors);

// The same over the application's screens.
void FitRectToMonitors(int& left, int& top, int& height, int& width);
std::vector<MonitorRect> ApplicationMonitors();

}  // namespace trv::console
