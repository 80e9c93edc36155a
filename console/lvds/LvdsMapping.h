#pragma once
// The LVDS bit map as the console edits it: 35 cell texts, one per receiver
// pin, and the custom colour depth; its CSV file, its presets and the codes
// the device library takes for the cells.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trv::console {

// Pins in grid order: lane RXA to RXE, each from bit 6 down to bit 0.
constexpr int kLvdsPinCount = 35;
constexpr int kLvdsLanes = 5;
constexpr int kLvdsLaneBits = 7;
// A longer file cannot be a mapping file.
constexpr std::size_t kLvdsMappingFileLimit = 102400;

// Items of the custom colour depth list.
enum : int { kLvdsDepthNone = -1, kLvdsDepth6 = 0, kLvdsDepth8 = 1, kLvdsDepth10 = 2 };
// Items of the map mode list; the last one is the custom map.
constexpr int kLvdsPresetCount = 5;
constexpr int kLvdsCustomMode = 5;

constexpr int LvdsPinLane(int pin)
{
    return pin / kLvdsLaneBits;
}
constexpr int LvdsPinBit(int pin)
{
    return kLvdsLaneBits - 1 - pin % kLvdsLaneBits;
}
// The pin's PROP_LVDS_PIN_MAP property (7110 + 10 x lane + bit).
constexpr int LvdsPinProperty(int pin)
{
    return 7110 + 10 * LvdsPinLane(pin) + LvdsPinBit(pin);
}
// The pin's Tag, which is also its place in the store's order.
constexpr int LvdsPinTag(int pin)
{
    return pin + 1;
}
// The cells RXC6, RXC5 and RXC4 always carry the syncs.
constexpr int kLvdsFixedPins[3] = {14, 15, 16};
constexpr const char* kLvdsFixedTexts[3] = {"DE", "VS", "HS"};
constexpr bool LvdsPinFixed(int pin)
{
    return pin >= 14 && pin <= 16;
}
// "RXA6" to "RXE0".
std::string LvdsPinName(int pin);

struct LvdsMapping {
    std::array<std::string, kLvdsPinCount> cells;
    int depthIndex = kLvdsDepth8;
};

// The code PROP_LVDS_PIN_MAP takes for a cell text: 0 HS, 1 VS, 2 DE, 16 + n
// red bit n, 32 + n green, 48 + n blue, -1 for an unused pin or anything
// else. Case and surrounding spaces do not matter, as for the cell check.
int LvdsPinCode(std::string_view text);
// The cell check: DE, HS, VS, empty, or R, G or B with one digit.
bool LvdsPinTextValid(std::string_view text);
// What typing a character into a cell leaves: capitals for b, g and r, the
// character itself for a space, digits, B, G, R and control characters 1 to
// 26, and 0 (dropped) for anything else.
int LvdsPinKey(int ch);

// Reads mapping text (a file or a preset) into the mapping. Returns an empty
// text on success, else the error. Cells not named by the text keep their
// texts; `written` gets the pins written, in order (the fixed cells last).
// A failure writes no cell, but a depth read before it stays.
std::string ParseLvdsMapping(std::string_view bytes, LvdsMapping& mapping, std::vector<int>* written = nullptr);
// Reads a mapping file whole into bytes. Returns an empty text on success,
// else the error box: "Failed to open file '<path>'." and the reason on a
// line of its own, the size limit's text, or the work buffer's. Only a
// regular file is opened, without waiting on it.
std::string ReadLvdsMappingFile(const std::string& path, std::string& bytes);
// The mapping file: the header, five row lines and the depth line, CR LF
// after each. No depth selected writes the 8-bit line, the depth Apply sends.
std::string WriteLvdsMapping(const LvdsMapping& mapping);

// The map modes, in list order.
struct LvdsMode {
    const char* name;
    int mapMode;     // PROP_LVDS_MAP_MODE
    int depthIndex;  // preset's depth; the custom map's is chosen
};
extern const std::array<LvdsMode, kLvdsPresetCount + 1> kLvdsModes;
// The preset's grid as mapping text ("RXA," and its 35 cells).
std::string LvdsPresetText(int preset);

// Bits per colour of a depth item, 8 for none.
int LvdsDepthBits(int depthIndex);
const char* LvdsDepthName(int depthIndex);

}  // namespace trv::console
