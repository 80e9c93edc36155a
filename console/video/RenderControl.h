#pragma once
#include <atomic>
#include <functional>

#include <QWidget>

#include "engine/preview/PreviewSurface.h"

class QPainter;

namespace trv::console {

// The live preview's drawing surface: the preview graph tells it a picture
// arrived (from its streaming thread) and hands it the newest one while it
// paints. Pictures come at the control's size and are drawn as they are; one
// of another size (while the stream follows a resize) is scaled into the
// whole control. Only a new picture makes it repaint.
class RenderControl final : public QWidget, public PreviewSurface {
    Q_OBJECT
public:
    explicit RenderControl(QWidget* parent = nullptr);

    // The paint closure (the graph's repaint); none draws nothing.
    void SetPaint(std::function<void()> paint);

    void SampleReady(bool newPicture) override;
    void Present(const PreviewImage& image) override;

    // Pictures drawn so far (paints, a picture drawn again counts again),
    // and the size of the last as it came.
    int PresentedCount() const { return presented_; }
    QSize PresentedSize() const { return presentedSize_; }
    // New pictures the stream has announced so far, numbered from 1 as they
    // come (any thread), and the number of the newest one drawn: at least
    // that of the last announced before its paint began.
    int NewPictures() const { return newPictures_.load(); }
    int PresentedPicture() const { return presentedPicture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> paint_;
    std::atomic<bool> repaintQueued_{false};
    std::atomic<int> newPictures_{0};
    int painting_ = 0;  // newPictures_ as the paint began
    int presentedPicture_ = 0;
    QPainter* painter_ = nullptr;  // set while paintEvent runs
    bool covered_ = false;         // a picture filled the control in this paint
    int presented_ = 0;
    QSize presentedSize_;
};

}  // namespace trv::console
