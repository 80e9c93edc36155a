#include "console/forms/FormControls.h"

#include <QFrame>
#include <QVariant>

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

}  // namespace trv::console
