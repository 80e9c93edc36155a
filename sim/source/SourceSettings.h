#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/source/LinkEvents.h"
#include "sim/timing/VideoMode.h"

namespace sim {

enum class ColorFormat { Rgb, YCbCr444, YCbCr422 };
enum class TestPattern { Bars, Ramp };
// How the cards of an array share a line: one pixel or two pixels in turn.
enum class ArraySplit { Pixels, Pairs };

// What a video source sends: the picture of frame f is the frame-0 picture
// moved left by motion * f pixels (wrapping), so every frame differs and any
// pixel is a pure function of (settings, frame, x, y).
struct VideoSettings {
    VideoMode mode;
    ColorFormat color = ColorFormat::Rgb;
    int depth = 8;  // bits per component: 6, 8, 10 or 12
    TestPattern pattern = TestPattern::Bars;
    int motion = 8;                  // pixels per frame
    std::string lvdsMap = "vesa10";  // transmitter's bit map on an LVDS link
};

struct AudioSettings {
    uint32_t rate = 48000;
    int channels = 2;  // channels the source sends, 1 to 8
    int bits = 16;     // 16, 20 or 24, as the card processor reports them
};

enum class FaultKind { NoSignal, SizeChange, OverClock, StoreFull, Unstable };

// A scripted change of the signal: from atMs for forMs (0: for good).
struct FaultStep {
    FaultKind kind = FaultKind::NoSignal;
    int64_t atMs = 0;
    int64_t forMs = 0;
    VideoMode mode;             // SizeChange: the new mode
    uint32_t pixelClockHz = 0;  // OverClock: the clock the card measures
};

struct SourceSettings {
    VideoSettings video;
    AudioSettings audio;
    LinkEventList events;
    std::vector<FaultStep> faults;
    ArraySplit split = ArraySplit::Pixels;
    int64_t tickNs = 256000;  // one tick of the 18-bit event time: the card's 0.256 ms
    int linkFlags = 0;        // bit 0 and bit 1: the input's two link flags
    bool hdmi = false;        // an HDMI source (its video status says HDMI mode)
    // What else the card processor reports of the link.
    bool modeGiven = false;  // the input or its card names the mode
    bool avMute = false;
    int structure3d = -1;  // HDMI 3D structure (0, 3, 6, 8), -1 for none
};

}  // namespace sim
