#pragma once
#include <functional>

#include <QStringList>
#include <QTabBar>
#include <QWidget>

class QVBoxLayout;

namespace trv::console {

// A tab bar whose owner may refuse a change before anything switches: a
// refused click, key or wheel turn leaves the current tab as it is. A change
// made by code is never refused.
class VetoTabBar final : public QTabBar {
    Q_OBJECT
public:
    explicit VetoTabBar(QWidget* parent = nullptr);

    // Asked before the user changes the tab; false refuses.
    std::function<bool()> changing;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override;
#endif

private:
    bool Allowed();
};

// A tab control: the tabs on top and, below, the pages its owner stacks in it
// and shows by the selected tab.
class TTabControl final : public QWidget {
    Q_OBJECT
public:
    explicit TTabControl(QWidget* parent = nullptr);

    VetoTabBar* Tabs() const { return tabs_; }
    // The widget the pages go into (each page a child of it).
    QWidget* PageArea() const { return pageArea_; }
    void AddPage(QWidget* page);

    QStringList TabTexts() const;
    // Replaces the tabs; the selection is left where Qt puts it.
    void SetTabTexts(const QStringList& texts);
    int TabIndex() const { return tabs_->currentIndex(); }
    void SetTabIndex(int index) { tabs_->setCurrentIndex(index); }
    QString SelectedText() const { return tabs_->tabText(tabs_->currentIndex()); }

private:
    VetoTabBar* tabs_;
    QWidget* pageArea_;
    QVBoxLayout* pages_;
};

}  // namespace trv::console
