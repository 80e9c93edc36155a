/*
 * Hands each paint's painter and the panel's whole rectangle to the owner's callback, if one is
 * set.
 */
#include "console/mainform/OwnerDrawPanel.h"

#include <QPainter>

namespace trv::console {

void OwnerDrawPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (draw)
        draw(painter, rect());
}

}  // namespace trv::console
