#pragma once
#include <atomic>
#include <functional>

#include <QWidget>

#include "engine/preview/PreviewSurface.h"

class QPainter;

namespace trv::console {

// The live preview's drawing surface: the preview graph tells it a picture
// arrived (from its streaming thread) and hands it the newest one while it
// paints; the picture is drawn scaled into the whole control.
class RenderControl final : public QWidget, public PreviewSurface {
    Q_OBJECT
public:
    explicit RenderControl(QWidget* parent = nullptr);

    // The paint closure (the graph's repaint); none draws nothing.
    void SetPaint(std::function<void()> paint);

    void SampleReady() override;
    void Present(const PreviewImage& image) override;

    // Pictures drawn so far.
    int PresentedCount() const { return presented_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> paint_;
    std::atomic<bool> repaintQueued_{false};
    QPainter* painter_ = nullptr;  // set while paintEvent runs
    int presented_ = 0;
};

}  // namespace trv::console
