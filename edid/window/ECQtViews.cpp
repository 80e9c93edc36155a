#include "edid/window/ECQtViews.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QWidgetAction>
#include <QSignalBlocker>
#include <QTreeWidget>

ECTreeNode* ECQtTreeView::AddNode(ECTreeNode* parent, const std::string& caption, ECEntry* entry)
{
    if (!tree_)
        return nullptr;
    QTreeWidgetItem* item = parent ? new QTreeWidgetItem(ItemOf(parent)) : new QTreeWidgetItem(tree_.data());
    item->setText(0, QString::fromStdString(caption));
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(entry)));
    return NodeOf(item);
}

void ECQtTreeView::SetCaption(ECTreeNode* node, const std::string& caption)
{
    if (tree_ && node)
        ItemOf(node)->setText(0, QString::fromStdString(caption));
}

void ECQtTreeView::DeleteNode(ECTreeNode* node)
{
    // Without the tree its items are gone already.
    if (!tree_ || !node)
        return;
    if (OnDeleteNode)
        OnDeleteNode(node);
    // The current item moves as items go; its handler must not show an
    // entry that is being destroyed.
    const QSignalBlocker block(tree_.data());
    delete ItemOf(node);
}

ECEntry* ECQtTreeView::EntryOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<ECEntry*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

int ECQtLogList::Count() const
{
    return list_ ? list_->count() : 0;
}

void ECQtLogList::Append(const std::string& line)
{
    if (list_)
        list_->addItem(QString::fromStdString(line));
}

void ECQtLogList::DeleteFirst()
{
    if (list_ && list_->count() > 0)
        delete list_->takeItem(0);
}

void ECQtLogList::SelectLast()
{
    if (list_ && list_->count() > 0) {
        list_->setCurrentRow(list_->count() - 1);
        list_->scrollToBottom();
    }
}

void ECQtQuickConfigMenu::Clear()
{
    filler_ = nullptr;
    submenus_.clear();
    if (!menu_)
        return;
    const QList<QAction*> actions = menu_->actions();
    for (QAction* action : actions) {
        menu_->removeAction(action);
        if (QMenu* sub = action->menu()) {
            for (QAction* item : sub->actions()) {
                sub->removeAction(item);
                item->deleteLater();
            }
            sub->deleteLater();
        }
        if (action->parent() == menu_)
            action->deleteLater();
    }
}

int ECQtQuickConfigMenu::AddSubmenu(const std::string& caption)
{
    if (!menu_)
        return -1;
    QMenu* sub = menu_->addMenu(QString::fromStdString(caption));
    // Named by its caption without blanks: "VESA Timings" is VESATimings.
    sub->setObjectName(QString::fromStdString(caption).remove(QLatin1Char(' ')));
    auto* columns = new ECQtMenuColumns(menu_);
    auto* holder = new QWidgetAction(sub);
    holder->setDefaultWidget(columns);
    sub->addAction(holder);
    submenus_.emplace_back(columns);
    return static_cast<int>(submenus_.size()) - 1;
}

void ECQtQuickConfigMenu::AddItem(int submenu, const std::string& caption, int tag, bool newColumn,
                                  ECClosure<void(int)> onClick)
{
    if (submenu < 0 || submenu >= static_cast<int>(submenus_.size()) || !submenus_[submenu])
        return;
    QAction* action = submenus_[static_cast<size_t>(submenu)]->AddItem(QString::fromStdString(caption), newColumn);
    action->setData(tag);
    QObject::connect(action, &QAction::triggered, action, [onClick, tag] { onClick(tag); });
}
