#include "sim/video/ModeCodes.h"

#include <cstring>

namespace sim {
namespace {

struct Row {
    const char* name;
    ModeCodes codes;
};

constexpr Row kRows[] = {
    {"640x480p60", {1, 1, 0}},    {"1280x720p60", {4, 2, 0}},   {"1920x1080i60", {5, 2, 0}},
    {"1920x1080p60", {16, 2, 0}}, {"1920x1080p30", {34, 2, 0}}, {"3840x2160p30", {95, 2, 1}},
    {"3840x2160p60", {97, 2, 0}}, {"800x600p60", {0, 1, 0}},    {"1024x768p60", {0, 1, 0}},
};

}  // namespace

ModeCodes CodesOf(const VideoMode& mode)
{
    for (const Row& row : kRows)
        if (mode.name == row.name)
            return row.codes;
    return {};
}

uint32_t RefreshMilliHz(const VideoMode& mode)
{
    const uint64_t clocksPerFrame = uint64_t(mode.hTotal()) * mode.vTotal();
    const uint64_t rate = uint64_t(mode.pixelClockHz) * 1000u * (mode.interlaced ? 2u : 1u);
    return static_cast<uint32_t>((rate + clocksPerFrame / 2) / clocksPerFrame);
}

}  // namespace sim
