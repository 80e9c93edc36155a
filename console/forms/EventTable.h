#pragma once
#include <functional>
#include <map>
#include <utility>

#include <QObject>

class QWidget;

namespace trv::console {

// The events a form's handlers answer, named as the class library names them.
enum class FormEvent { Change, Click, Resize };

// A handler gets the control that fired it, or nullptr when code calls it
// without a sender.
using FormHandler = std::function<void(QObject* sender)>;

// A form's one table of (control, event, handler). Adding a row connects the
// control's user-action signal (text edited, clicked, activated, triggered),
// never a signal that also fires on a change made by code; the settings store
// fires the rows itself when it restores a control. So a handler runs once per
// change whoever made it.
class EventTable final : public QObject {
    Q_OBJECT
public:
    // The table becomes a child of form; a form has at most one.
    explicit EventTable(QWidget* form);

    // Replaces any handler of (control, event).
    void Add(QObject* control, FormEvent event, FormHandler handler);
    bool Has(const QObject* control, FormEvent event) const;
    // Runs the handler with control as its sender; false when there is none.
    bool Fire(QObject* control, FormEvent event) const;

    // The table of form, or nullptr.
    static EventTable* Of(const QObject* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectUserAction(QObject* control, FormEvent event);

    std::map<std::pair<const QObject*, FormEvent>, FormHandler> rows_;
};

// A handler that calls a form's own handler method.
template <typename Form>
FormHandler Handler(Form* form, void (Form::*method)(QObject*))
{
    return [form, method](QObject* sender) { (form->*method)(sender); };
}

}  // namespace trv::console
