#pragma once
// What the capture benchmarks share: the benches they capture from and the
// process's CPU time.
#include <string>
#include <time.h>

namespace benchsupport {

inline double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// 1080p60 on the fast clock: one HDMI card, or an LVDS array of 2 (single
// pixels) or 4 (pixel pairs) cards.
inline std::string CaptureBenchJson(int cards)
{
    if (cards == 1)
        return R"({ "clock": "fast", "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101",
                    "inputs": { "hdmi": { "mode": "1920x1080p60" } } } ] })";
    std::string json =
        std::string(R"({ "clock": "fast", "cards": [ { "model": "lvds", "serial": "L001M0301", "array": "A",
        "inputs": { "lvds": { "mode": "1920x1080p60", "depth": 8, "split": ")") +
        (cards == 2 ? "pixels" : "pairs") + R"(" } } })";
    for (int i = 1; i < cards; ++i)
        json += R"(, { "model": "lvds", "serial": "L001S030)" + std::to_string(i + 1) + R"(", "array": "A" })";
    return json + " ] }";
}

}  // namespace benchsupport
