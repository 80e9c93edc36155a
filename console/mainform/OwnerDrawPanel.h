#pragma once
#include <functional>

#include <QWidget>

namespace trv::console {

// A status-bar panel its owner paints.
class OwnerDrawPanel final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    std::function<void(QPainter&, const QRect&)> draw;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace trv::console
