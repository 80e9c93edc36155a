#pragma once
#include <cstdint>

#include <QColor>

namespace trv::console {

// Colours as the console stores them: a system colour has the high byte 0xFF
// and its index in the low byte, any other value is $00BBGGRR.
using TColor = uint32_t;

constexpr TColor clWindow = 0xFF000005;   // background of input fields
constexpr TColor clBtnFace = 0xFF00000F;  // face of buttons and dialogs
constexpr TColor clBlack = 0x00000000;
constexpr TColor clRed = 0x000000FF;

// The colour on screen: system colours come from the application's palette.
QColor ToQColor(TColor color);
// $00BBGGRR of an opaque colour.
TColor FromQColor(const QColor& color);

}  // namespace trv::console
