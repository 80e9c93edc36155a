// Keeping a stored window rectangle on the monitors that exist now.
#include <climits>

#include <gtest/gtest.h>

#include "console/settings/FitRectToMonitors.h"

namespace {

using trv::console::FitRectToMonitors;
using trv::console::MonitorRect;

struct Rect {
    int left, top, width, height;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

Rect Fit(Rect r, const std::vector<MonitorRect>& monitors)
{
    FitRectToMonitors(r.left, r.top, r.height, r.width, monitors);
    return r;
}

const std::vector<MonitorRect> kTwo = {{0, 0, 1920, 1080, true}, {1920, 0, 1280, 1024, false}};

TEST(FitRectToMonitors, Table)
{
    struct Case {
        const char* what;
        Rect in;
        Rect out;
    };
    const Case cases[] = {
        {"strictly inside stays", {100, 100, 200, 100}, {100, 100, 200, 100}},
        {"on the left and top edge stays", {0, 0, 200, 100}, {0, 0, 200, 100}},
        {"on a monitor gone: centred on the primary", {5000, 100, 200, 100}, {860, 490, 200, 100}},
        {"over the right edge: pushed back", {3100, 500, 200, 100}, {3000, 500, 200, 100}},
        {"larger than its monitor: shrunk and pushed", {2000, 100, 1500, 1200}, {1920, 0, 1280, 1024}},
        {"right beyond int: centred, not wrapped", {INT_MAX - 10, 10, 1000, 600}, {460, 240, 1000, 600}},
        {"huge stored size: fitted to the monitor", {100, 100, INT_MAX, INT_MAX}, {0, 0, 1920, 1080}},
        {"bottom beyond int", {100, INT_MAX - 5, 300, 200}, {810, 440, 300, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fit(c.in, kTwo), c.out) << c.what;
}

TEST(FitRectToMonitors, EqualOverlapsGoToTheMonitorVisitedFirst)
{
    const std::vector<MonitorRect> side = {{0, 0, 1000, 1000, true}, {1000, 0, 1000, 1000, false}};
    EXPECT_EQ(Fit({900, 100, 200, 100}, side), (Rect{800, 100, 200, 100}));
    const std::vector<MonitorRect> swapped = {side[1], side[0]};
    EXPECT_EQ(Fit({900, 100, 200, 100}, swapped), (Rect{1000, 100, 200, 100}));
}

TEST(FitRectToMonitors, WithoutAPrimaryMonitorALostRectangleStays)
{
    const std::vector<MonitorRect> none = {{0, 0, 1920, 1080, false}};
    EXPECT_EQ(Fit({5000, 5000, 200, 100}, none), (Rect{5000, 5000, 200, 100}));
    EXPECT_EQ(Fit({5000, 5000, 200, 100}, {}), (Rect{5000, 5000, 200, 100}));
}

}  // namespace
