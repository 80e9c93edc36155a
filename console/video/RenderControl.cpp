#include "console/video/RenderControl.h"

#include <QImage>
#include <QPainter>

namespace trv::console {

RenderControl::RenderControl(QWidget* parent) : QWidget(parent)
{
    setObjectName("RenderControl");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void RenderControl::SetPaint(std::function<void()> paint)
{
    paint_ = std::move(paint);
    update();
}

void RenderControl::SampleReady(bool newPicture)
{
    if (!newPicture)
        return;
    newPictures_.fetch_add(1);
    // At most one repaint waits; a picture that comes meanwhile is the one it draws.
    if (repaintQueued_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
}

void RenderControl::Present(const PreviewImage& image)
{
    if (!painter_ || !image.pixels || image.width <= 0 || image.height <= 0)
        return;
    // The sample's memory is B, G, R, X per pixel: Qt's RGB32 on this machine.
    QImage frame(image.pixels, image.width, image.height, image.stride, QImage::Format_RGB32);
    if (frame.size() == size())
        painter_->drawImage(QPoint(0, 0), frame);
    else
        painter_->drawImage(rect(), frame);
    covered_ = true;
    presentedSize_ = frame.size();
    presentedPicture_ = painting_;
    ++presented_;
}

void RenderControl::paintEvent(QPaintEvent*)
{
    repaintQueued_.store(false);
    // The graph announces a picture after it became the newest, so the one
    // drawn is this one or a later one.
    painting_ = newPictures_.load();
    QPainter painter(this);
    painter_ = &painter;
    covered_ = false;
    if (paint_)
        paint_();
    painter_ = nullptr;
    // Black where no picture was drawn.
    if (!covered_)
        painter.fillRect(rect(), Qt::black);
}

}  // namespace trv::console
