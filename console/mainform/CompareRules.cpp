/*
 * Implements the compare tab's rules that need no window. It covers the mask presets, the key
 * filter, mask checking and conversion to the engine's 16-bit form, and the Start verdict built
 * from the device rule, the masks, the reference choice and the signal state.
 */
#include "console/mainform/CompareRules.h"

#include <algorithm>

#include "trvapi32.h"

namespace trv::console {

const char* MaskPresetText(int item)
{
    // Texts in preset item order; the custom item 4 falls past the end and gets nullptr.
    static constexpr const char* kPresets[] = {"111111000000", "111111110000", "111111111100", "111111111111"};
    return item >= 0 && item < static_cast<int>(std::size(kPresets)) ? kPresets[item] : nullptr;
}

bool KeepBinaryKey(char16_t key)
{
    // Values up to 27 are the control characters NUL to ESC, which the editing keys produce.
    return key == u'0' || key == u'1' || key <= 27;
}

bool IsValidMask(std::string_view text)
{
    return text.size() == kMaskDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '1'; });
}

// Doubles per digit: "101" gives 5, and "1 1" gives 3 because the blank is skipped.
int ParseBinaryMask(std::string_view text)
{
    int value = 0;
    for (char c : text) {
        if (c == '0')
            value = value * 2;
        else if (c == '1')
            value = value * 2 + 1;
    }
    return value;
}

uint16_t EngineComponentMask(std::string_view text)
{
    // "111111110000" is 4080 (0xFF0), shifted to 65280 (0xFF00). The cast drops any bits above
    // sixteen.
    return static_cast<uint16_t>(ParseBinaryMask(text) << 4);
}

bool CompareDeviceRuleHolds(const CompareStartInputs& in)
{
    if (!in.deviceSelected)
        return false;
    // On this card type, reference mode passes only with the pixel compare; previous-frame mode
    // always passes.
    if (in.deviceType == CARD_TYPE_LVDS_ARRAY4)
        return !in.referenceMode || in.pixelCompare;
    return true;
}

CompareStartVerdict JudgeCompareStart(const CompareStartInputs& in)
{
    const bool deviceRule = CompareDeviceRuleHolds(in);
    const bool masks = in.masksValid[0] && in.masksValid[1] && in.masksValid[2];
    CompareStartVerdict v;
    v.startEnabled =
        !in.comparing && deviceRule && masks && (!in.referenceMode || in.referenceSelected) && !in.noSignal;
    // The first failing condition picks the label text: signal, reference, device, then red, green
    // and blue masks. When Start is disabled and none of these applies, as while comparing, the
    // message stays empty and the label keeps its text.
    if (v.startEnabled)
        v.message = "";
    else if (in.noSignal)
        v.message = "No Signal: Cannot start compare.";
    else if (in.referenceMode && !in.referenceSelected)
        v.message = "No reference frame selected: Cannot start compare.";
    else if (!deviceRule && !in.comparing)
        v.message = "OLVDS 'Compare to Reference' requires 'Pixel Analysis'";
    else if (!in.masksValid[0])
        v.message = "Red bit-mask value is invalid: Cannot start compare.";
    else if (!in.masksValid[1])
        v.message = "Green bit-mask value is invalid: Cannot start compare.";
    else if (!in.masksValid[2])
        v.message = "Blue bit-mask value is invalid: Cannot start compare.";
    return v;
}

}  // namespace trv::console
