#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/core/CardConfig.h"
#include "sim/timing/VideoMode.h"

namespace sim {

// What a source sends into one input, as far as the card processor reports
// it: mode, colour format and depth, AV mute, 3D structure, audio.
struct LinkSource {
    VideoMode mode;
    bool modeGiven = false;   // the entry names the mode
    uint8_t colorFormat = 0;  // 0 RGB, 1 YCbCr 4:2:2, 2 YCbCr 4:4:4
    int depth = 8;            // bits per colour: 6, 8, 10 or 12
    bool avMute = false;
    int structure3d = -1;  // HDMI 3D structure (0, 3, 6, 8), -1 for none
    bool hdmi = true;      // false: a DVI source, which sends no InfoFrames
    int audioChannels = 2;
    int audioBits = 16;
    uint32_t audioRate = 48000;
};

// The sources of a card's HDMI and DVI, or DisplayPort, input in that order
// (none on LVDS): the card part kCardSourcesPart, which the video sources
// make once from the bench file with the inputs' other settings.
struct CardLinkSources : CardPart {
    std::vector<LinkSource> links;
};
inline constexpr const char* kCardSourcesPart = "sources";

}  // namespace sim
