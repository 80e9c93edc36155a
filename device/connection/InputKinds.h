#pragma once
#include "trvapi32.h"

namespace trv::dev {

// DVI, HDMI and DisplayPort inputs carry EDID and InfoFrames.
constexpr bool IsDigitalInput(int inputType)
{
    return inputType == INPUT_TYPE_DVI || inputType == INPUT_TYPE_HDMI || inputType == INPUT_TYPE_DP;
}
constexpr bool IsTmdsInput(int inputType)
{
    return inputType == INPUT_TYPE_DVI || inputType == INPUT_TYPE_HDMI;
}
// LVDS inputs spread over two or four cards.
constexpr bool IsLvdsArrayInput(int inputType)
{
    return inputType == INPUT_TYPE_QLVDS || inputType == INPUT_TYPE_OLVDS || inputType == INPUT_TYPE_D2LVDS ||
           inputType == INPUT_TYPE_Q2LVDS;
}
constexpr bool IsLvdsInput(int inputType)
{
    return inputType == INPUT_TYPE_DLVDS || inputType == INPUT_TYPE_SLVDS || IsLvdsArrayInput(inputType);
}

// Cards an input spans.
constexpr int InputCardCount(int inputType)
{
    switch (inputType) {
        case INPUT_TYPE_QLVDS:
        case INPUT_TYPE_D2LVDS:
            return 2;
        case INPUT_TYPE_OLVDS:
        case INPUT_TYPE_Q2LVDS:
            return 4;
        default:
            return 1;
    }
}

}  // namespace trv::dev
