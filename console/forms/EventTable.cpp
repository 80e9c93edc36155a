#include "console/forms/EventTable.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include "console/forms/Prompts.h"
#include "console/forms/TRadioGroup.h"

namespace trv::console {
namespace {

constexpr const char* kTableName = "_EventTable_";

}  // namespace

EventTable::EventTable(QWidget* form) : QObject(form)
{
    setObjectName(kTableName);
}

EventTable* EventTable::Of(const QObject* form)
{
    if (!form)
        return nullptr;
    return form->findChild<EventTable*>(kTableName, Qt::FindDirectChildrenOnly);
}

void EventTable::Add(QObject* control, FormEvent event, FormHandler handler)
{
    auto key = std::make_pair(static_cast<const QObject*>(control), event);
    bool known = rows_.count(key) != 0;
    rows_[key] = std::move(handler);
    if (known)
        return;
    bool firstRowOfControl = true;
    for (const auto& row : rows_)
        if (row.first.first == control && row.first.second != event)
            firstRowOfControl = false;
    if (firstRowOfControl) {
        connect(control, &QObject::destroyed, this, [this, control] {
            for (auto it = rows_.begin(); it != rows_.end();)
                it = it->first.first == control ? rows_.erase(it) : std::next(it);
        });
    }
    ConnectUserAction(control, event);
}

bool EventTable::Has(const QObject* control, FormEvent event) const
{
    auto it = rows_.find({control, event});
    return it != rows_.end() && it->second;
}

bool EventTable::Fire(QObject* control, FormEvent event) const
{
    auto it = rows_.find({control, event});
    if (it == rows_.end() || !it->second)
        return false;
    // A copy: the handler may replace its own row.
    FormHandler handler = it->second;
    handler(control);
    return true;
}

void EventTable::ConnectUserAction(QObject* control, FormEvent event)
{
    // What a handler throws is shown here: it never unwinds through Qt.
    auto run = [this, control, event] {
        try {
            Fire(control, event);
        } catch (...) {
            ShowCurrentException();
        }
    };
    if (event == FormEvent::Resize) {
        control->installEventFilter(this);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (event == FormEvent::Change)
            connect(edit, &QLineEdit::textEdited, this, run);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::activated, this, run);
        if (event == FormEvent::Change && combo->isEditable() && combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, run);
    } else if (auto* group = qobject_cast<TRadioGroup*>(control)) {
        connect(group, &TRadioGroup::ItemClicked, this, run);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, run);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        connect(action, &QAction::triggered, this, run);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        // Scroll bars and up-downs are never restored by the settings store,
        // and their handlers only follow the position.
        connect(slider, &QAbstractSlider::valueChanged, this, run);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        connect(spin, &QSpinBox::valueChanged, this, run);
    }
}

bool EventTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        Fire(watched, FormEvent::Resize);
    return QObject::eventFilter(watched, event);
}

}  // namespace trv::console
