#pragma once
// The frame-compare tab's rules that need no window: the bit-mask presets,
// the key filter and validity of the mask fields, and when Start may be
// pressed with the reason shown otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trv::console {

// Items of the mask preset list; the last keeps the fields for editing.
constexpr const char* kMaskPresetItems[] = {"6 bits/color", "8 bits/color", "10 bits/color", "12 bits/color",
                                            "<Custom...>"};
constexpr int kCustomMaskItem = 4;
constexpr int kMaskDigits = 12;

// The mask text a preset item writes into all three fields; nullptr for the
// custom item and for anything that is no item.
const char* MaskPresetText(int item);

// Whether a typed character stays in a mask field: the two binary digits and
// control characters (backspace, paste and the other editing keys).
bool KeepBinaryKey(char16_t key);

// A mask field holds exactly twelve binary digits. Text pasted past the key
// filter may have the right length with blanks in it, which would reach the
// engine with its bits shifted.
bool IsValidMask(std::string_view text);

// Binary digits read most significant first; every other character is skipped.
int ParseBinaryMask(std::string_view text);

// The 16-bit component mask the engine takes: twelve bits over four clear ones.
uint16_t EngineComponentMask(std::string_view text);

// What Start depends on.
struct CompareStartInputs {
    bool comparing = false;
    bool referenceMode = true;       // "Compare to Reference" rather than the previous frame
    bool referenceSelected = false;  // an item of the reference list is selected
    bool pixelCompare = false;       // software pixel compare enabled and checked
    bool deviceSelected = false;
    int32_t deviceType = 0;
    bool masksValid[3] = {true, true, true};  // red, green, blue
    bool noSignal = false;
};

struct CompareStartVerdict {
    bool startEnabled = false;
    // The label's new text; none when it keeps the text it has.
    std::optional<std::string> message;
};

// The device rule: a device must be selected, and a four-card LVDS array
// compares to a reference only with the software pixel compare.
bool CompareDeviceRuleHolds(const CompareStartInputs& in);

CompareStartVerdict JudgeCompareStart(const CompareStartInputs& in);

}  // namespace trv::console
