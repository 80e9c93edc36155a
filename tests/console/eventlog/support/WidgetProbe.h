#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

namespace trv::console {

// True when some pixel in `area` differs from `background`: something was drawn there.
inline bool InkIn(const QImage& image, const QRect& area, QColor background = Qt::white)
{
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) != background)
                return true;
    return false;
}

inline QImage Snapshot(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Saves a picture of the widget under the build's test-artifacts folder.
void SaveScreenshot(QWidget& widget, const QString& name);

}  // namespace trv::console
