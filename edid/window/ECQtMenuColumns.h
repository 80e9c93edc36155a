#pragma once
#include <QPointer>
#include <QWidget>

#include <vector>

class QAction;
class QHBoxLayout;
class QMenu;
class QVBoxLayout;

// The items of a submenu in columns that break where the filler says. A
// QMenu starts a new column only where its items run off the screen, so a
// submenu whose columns break at fixed items carries them in this widget
// (its one QWidgetAction). Each item is a QAction of this widget, shown by a
// child named "Item" + its index: a click picks it. The first item is the
// current one when the submenu opens; the arrow keys move within and between
// the columns, Home and End to the first and last item, Return, Enter or
// Space pick the current one; Left in the first column and Escape go back to
// the menu.
class ECQtMenuColumns final : public QWidget {
    Q_OBJECT
public:
    // root: the pop-up menu that a pick closes, with this submenu.
    explicit ECQtMenuColumns(QMenu* root);

    QAction* AddItem(const QString& caption, bool newColumn);
    int Current() const { return current_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Item;

    void SetCurrent(int index);
    void Choose(int index);
    // The item in that column on the current item's row, or its column's last.
    int InColumn(int column, int row) const;

    QPointer<QMenu> root_;
    QHBoxLayout* columns_;
    QVBoxLayout* column_ = nullptr;
    std::vector<Item*> items_;
    std::vector<int> columnStarts_;  // the first item of each column
    int current_ = -1;
};
