#include "console/forms/TTabControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace trv::console {

VetoTabBar::VetoTabBar(QWidget* parent) : QTabBar(parent) {}

bool VetoTabBar::Allowed()
{
    return !changing || changing();
}

void VetoTabBar::mousePressEvent(QMouseEvent* event)
{
    int hit = tabAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && hit >= 0 && hit != currentIndex() && !Allowed()) {
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void VetoTabBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (!Allowed()) {
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QTabBar::keyPressEvent(event);
}

#if QT_CONFIG(wheelevent)
void VetoTabBar::wheelEvent(QWheelEvent* event)
{
    if (!Allowed()) {
        event->accept();
        return;
    }
    QTabBar::wheelEvent(event);
}
#endif

TTabControl::TTabControl(QWidget* parent) : QWidget(parent), tabs_(new VetoTabBar(this)), pageArea_(new QWidget(this))
{
    tabs_->setObjectName("Tabs");
    tabs_->setExpanding(false);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(tabs_);
    rows->addWidget(pageArea_, 1);
    pageArea_->setObjectName("Pages");
    pages_ = new QVBoxLayout(pageArea_);
    pages_->setContentsMargins(4, 4, 4, 4);
}

void TTabControl::AddPage(QWidget* page)
{
    page->setParent(pageArea_);
    pages_->addWidget(page, 1);
}

QStringList TTabControl::TabTexts() const
{
    QStringList out;
    for (int i = 0; i < tabs_->count(); ++i)
        out << tabs_->tabText(i);
    return out;
}

void TTabControl::SetTabTexts(const QStringList& texts)
{
    QSignalBlocker quiet(tabs_);
    while (tabs_->count() > 0)
        tabs_->removeTab(tabs_->count() - 1);
    for (const QString& t : texts)
        tabs_->addTab(t);
}

}  // namespace trv::console
