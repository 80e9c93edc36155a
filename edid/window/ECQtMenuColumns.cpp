#include "edid/window/ECQtMenuColumns.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// One item: its caption, on the highlight colour while it is the current one.
// Drawn here rather than as the style's menu item, which keeps room for a
// check mark on the left: four columns of the VESA table then overrun a
// screen 800 pixels wide.
class ECQtMenuColumns::Item final : public QWidget {
public:
    Item(ECQtMenuColumns* owner, QAction* action, int index)
        : QWidget(owner), owner_(owner), action_(action), index_(index)
    {
        setFocusPolicy(Qt::NoFocus);
    }

    QAction* Action() const { return action_; }
    void SetSelected(bool selected)
    {
        if (selected_ == selected)
            return;
        selected_ = selected;
        update();
    }

    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(action_->text()) + 2 * kMarginX, fontMetrics().height() + 2 * kMarginY};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (selected_)
            painter.fillRect(rect(), palette().color(QPalette::Highlight));
        painter.setPen(palette().color(selected_ ? QPalette::HighlightedText : QPalette::WindowText));
        painter.drawText(rect().adjusted(kMarginX, 0, -kMarginX, 0), Qt::AlignLeft | Qt::AlignVCenter, action_->text());
    }
    void enterEvent(QEnterEvent*) override { owner_->SetCurrent(index_); }
    void leaveEvent(QEvent*) override
    {
        if (owner_->current_ == index_)
            owner_->SetCurrent(-1);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            owner_->Choose(index_);
    }

private:
    static constexpr int kMarginX = 12, kMarginY = 3;

    ECQtMenuColumns* owner_;
    QAction* action_;
    int index_;
    bool selected_ = false;
};

ECQtMenuColumns::ECQtMenuColumns(QMenu* root) : root_(root), columns_(new QHBoxLayout(this))
{
    setObjectName("Columns");
    setFocusPolicy(Qt::StrongFocus);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(0);
}

QAction* ECQtMenuColumns::AddItem(const QString& caption, bool newColumn)
{
    if (!column_ || newColumn) {
        column_ = new QVBoxLayout;
        column_->setSpacing(0);
        columns_->addLayout(column_);
        columns_->setAlignment(column_, Qt::AlignTop);
        columnStarts_.push_back(static_cast<int>(items_.size()));
    }
    auto* action = new QAction(caption, this);
    addAction(action);
    auto* item = new Item(this, action, static_cast<int>(items_.size()));
    item->setObjectName(QStringLiteral("Item%1").arg(items_.size()));
    column_->addWidget(item);
    items_.push_back(item);
    return action;
}

void ECQtMenuColumns::SetCurrent(int index)
{
    if (current_ >= 0 && current_ < static_cast<int>(items_.size()))
        items_[static_cast<size_t>(current_)]->SetSelected(false);
    current_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
    if (current_ >= 0)
        items_[static_cast<size_t>(current_)]->SetSelected(true);
}

void ECQtMenuColumns::Choose(int index)
{
    if (index < 0 || index >= static_cast<int>(items_.size()))
        return;
    QAction* action = items_[static_cast<size_t>(index)]->Action();
    // The menus close first, as after a pick in a menu of their own; the pick
    // may refill them, which deletes these items only later.
    if (auto* submenu = qobject_cast<QMenu*>(parentWidget()))
        submenu->hide();
    if (root_)
        root_->hide();
    action->trigger();
}

int ECQtMenuColumns::InColumn(int column, int row) const
{
    const auto c = static_cast<size_t>(column);
    const int end = c + 1 < columnStarts_.size() ? columnStarts_[c + 1] : static_cast<int>(items_.size());
    return std::min(columnStarts_[c] + row, end - 1);
}

void ECQtMenuColumns::keyPressEvent(QKeyEvent* event)
{
    const int count = static_cast<int>(items_.size());
    const int columns = static_cast<int>(columnStarts_.size());
    const int column = current_ < 0
                           ? 0
                           : static_cast<int>(std::upper_bound(columnStarts_.begin(), columnStarts_.end(), current_) -
                                              columnStarts_.begin()) -
                                 1;
    const int first = count > 0 ? columnStarts_[static_cast<size_t>(column)] : 0;
    const int last = count > 0 ? InColumn(column, count) : 0;
    const int row = current_ - first;
    int next;
    switch (event->key()) {
        case Qt::Key_Down:
            next = current_ < 0 ? 0 : current_ < last ? current_ + 1 : first;
            break;
        case Qt::Key_Up:
            next = current_ < 0 ? 0 : current_ > first ? current_ - 1 : last;
            break;
        case Qt::Key_Right:
            if (current_ >= 0 && column + 1 >= columns) {
                event->ignore();
                return;
            }
            next = current_ < 0 ? 0 : InColumn(column + 1, row);
            break;
        case Qt::Key_Left:
            // The first column hands Left to the menu, which closes this submenu.
            if (current_ < 0 || column == 0) {
                event->ignore();
                return;
            }
            next = InColumn(column - 1, row);
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = count - 1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Choose(current_);
            return;
        default:
            event->ignore();
            return;
    }
    if (count > 0)
        SetCurrent(next);
}

void ECQtMenuColumns::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // As in a menu opened from the keys: the first item is current.
    SetCurrent(0);
    setFocus();
}
