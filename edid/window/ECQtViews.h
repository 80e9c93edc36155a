#pragma once
#include "edid/core/ECCollectionViews.h"
#include "edid/core/ECQuickConfigMenu.h"
#include "edid/core/ECTreeView.h"
#include "edid/window/ECQtMenuColumns.h"

#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <vector>

// The codec's views over the Qt controls of the codec window. Each holds its
// control by QPointer: the collection keeps using them after a host window
// has taken the form down, and then they do nothing.

class ECQtTreeView final : public ECTreeView {
public:
    explicit ECQtTreeView(QTreeWidget* tree) : tree_(tree) {}

    ECTreeNode* AddNode(ECTreeNode* parent, const std::string& caption, ECEntry* entry) override;
    void SetCaption(ECTreeNode* node, const std::string& caption) override;
    void DeleteNode(ECTreeNode* node) override;

    // Told before a node goes, while its entry still exists.
    std::function<void(ECTreeNode*)> OnDeleteNode;

    static ECEntry* EntryOf(const QTreeWidgetItem* item);
    static QTreeWidgetItem* ItemOf(ECTreeNode* node) { return reinterpret_cast<QTreeWidgetItem*>(node); }
    static ECTreeNode* NodeOf(QTreeWidgetItem* item) { return reinterpret_cast<ECTreeNode*>(item); }

private:
    QPointer<QTreeWidget> tree_;
};

class ECQtLogList final : public ECLogList {
public:
    explicit ECQtLogList(QListWidget* list) : list_(list) {}

    int Count() const override;
    void Append(const std::string& line) override;
    void DeleteFirst() override;
    void SelectLast() override;

private:
    QPointer<QListWidget> list_;
};

// The quick-config pop-up menu: a QMenu with one submenu per table, its items
// in columns (ECQtMenuColumns). Items are taken out at once and deleted
// later, so clearing the menu from inside an item's click is safe.
class ECQtQuickConfigMenu final : public ECQuickConfigMenu {
public:
    explicit ECQtQuickConfigMenu(QMenu* menu) : menu_(menu) {}

    const void* Filler() const override { return filler_; }
    void SetFiller(const void* filler) override { filler_ = filler; }
    void Clear() override;
    int AddSubmenu(const std::string& caption) override;
    void AddItem(int submenu, const std::string& caption, int tag, bool newColumn,
                 ECClosure<void(int)> onClick) override;

private:
    QPointer<QMenu> menu_;
    std::vector<QPointer<ECQtMenuColumns>> submenus_;
    const void* filler_ = nullptr;
};
