#include "console/forms/FormControls.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QVariant>

#include "console/forms/ClassColors.h"

namespace trv::console {
namespace {

constexpr const char* kAlignNames[] = {"None", "Top", "Bottom", "Left", "Right", "Client"};

}  // namespace

int TagOf(const QObject* object)
{
    bool ok = false;
    int tag = object ? object->property("Tag").toInt(&ok) : 0;
    return ok ? tag : 0;
}

void SetTag(QObject* object, int tag)
{
    object->setProperty("Tag", tag);
}

PanelAlign AlignOf(const QObject* panel)
{
    QString name = panel ? panel->property(kAlignProperty).toString() : QString();
    for (int i = 0; i < static_cast<int>(std::size(kAlignNames)); ++i)
        if (name == QLatin1String(kAlignNames[i]))
            return static_cast<PanelAlign>(i);
    return PanelAlign::None;
}

QFrame* MakePanel(QWidget* parent, const char* name, PanelAlign align, int tag)
{
    auto* panel = MakeControl<QFrame>(parent, name, tag);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setProperty(kAlignProperty, QString::fromLatin1(kAlignNames[static_cast<int>(align)]));
    return panel;
}

void MakePage(QWidget* page, const char* name)
{
    page->setObjectName(QString::fromLatin1(name));
    page->setProperty(kAlignProperty, QString::fromLatin1(kAlignNames[static_cast<int>(PanelAlign::Client)]));
}

void SetTextColor(QWidget* control, uint32_t color)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    control->setPalette(palette);
}

void SetFieldColor(QWidget* field, uint32_t color)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, ToQColor(color));
    // A combo box that cannot be edited paints its face with the button colour.
    palette.setColor(QPalette::Button, ToQColor(color));
    field->setPalette(palette);
}

void SetPanelCaption(QFrame* panel, const QString& caption)
{
    auto* label = panel->findChild<QLabel*>("_Caption", Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(panel);
        label->setObjectName("_Caption");
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // In a laid-out panel the caption takes the room its hidden parts leave.
        if (auto* box = qobject_cast<QBoxLayout*>(panel->layout()))
            box->insertWidget(0, label, 1);
        else
            label->setGeometry(panel->rect());
    }
    label->setText(caption);
    label->setVisible(!caption.isEmpty());
}

QString PanelCaption(const QFrame* panel)
{
    auto* label = panel->findChild<QLabel*>("_Caption", Qt::FindDirectChildrenOnly);
    return label ? label->text() : QString();
}

void SetRadioChecked(QRadioButton* radio, bool checked)
{
    if (radio->isChecked() == checked)
        return;
    QSignalBlocker quiet(radio);
    if (QButtonGroup* group = radio->group()) {
        bool exclusive = group->exclusive();
        group->setExclusive(checked && exclusive);
        radio->setChecked(checked);
        group->setExclusive(exclusive);
        return;
    }
    bool exclusive = radio->autoExclusive();
    radio->setAutoExclusive(checked && exclusive);
    radio->setChecked(checked);
    radio->setAutoExclusive(exclusive);
}

}  // namespace trv::console
