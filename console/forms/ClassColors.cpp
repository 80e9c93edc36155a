#include "console/forms/ClassColors.h"

#include <QApplication>
#include <QPalette>

namespace trv::console {
namespace {

struct SystemColor {
    uint8_t index;
    QPalette::ColorRole role;
};

// The system colours the console uses; an unknown index reads as a window.
constexpr SystemColor kSystemColors[] = {
    {0x05, QPalette::Base},        {0x0F, QPalette::Button},      {0x08, QPalette::WindowText},
    {0x12, QPalette::ButtonText},  {0x0D, QPalette::Highlight},   {0x0E, QPalette::HighlightedText},
    {0x17, QPalette::ToolTipText}, {0x18, QPalette::ToolTipBase},
};

}  // namespace

QColor ToQColor(TColor color)
{
    if ((color >> 24) == 0xFF) {
        QPalette::ColorRole role = QPalette::Base;
        for (const SystemColor& c : kSystemColors)
            if (c.index == (color & 0xFF))
                role = c.role;
        return QApplication::palette().color(QPalette::Active, role);
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

TColor FromQColor(const QColor& color)
{
    QColor rgb = color.toRgb();
    return static_cast<TColor>(rgb.red()) | (static_cast<TColor>(rgb.green()) << 8) |
           (static_cast<TColor>(rgb.blue()) << 16);
}

}  // namespace trv::console
