#pragma once
#include <cstdint>

#include <QObject>
#include <QString>

class QFrame;
class QRadioButton;
class QWidget;

namespace trv::console {

// A control's Tag (0 when it has none). The settings store keeps a control
// whose Tag lies in its range.
int TagOf(const QObject* object);
void SetTag(QObject* object, int tag);

// How a panel sits in its parent; the settings store keeps the height of a
// panel at the top or bottom and the width of one at the left or right.
enum class PanelAlign { None, Top, Bottom, Left, Right, Client };
constexpr const char* kAlignProperty = "Align";
PanelAlign AlignOf(const QObject* panel);

// A control of a form: made with its parent, named and tagged.
template <typename T, typename Parent>
T* MakeControl(Parent* parent, const char* name, int tag = 0)
{
    T* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    if (tag != 0)
        SetTag(control, tag);
    return control;
}

// A panel (a plain frame without a bevel) with its alignment.
QFrame* MakePanel(QWidget* parent, const char* name, PanelAlign align, int tag = 0);
// A page of a tab control that is a class of its own: named, and filling the
// page area as a panel aligned to the client area does.
void MakePage(QWidget* page, const char* name);

// The colour of a control's text, as $00BBGGRR or a system colour.
void SetTextColor(QWidget* control, uint32_t color);

// The background of an input field (an edit's, a combo box's), as
// $00BBGGRR or a system colour: the valid and invalid colours of its input.
void SetFieldColor(QWidget* field, uint32_t color);

// A panel's caption: centred text over its middle, empty for none.
void SetPanelCaption(QFrame* panel, const QString& caption);
QString PanelCaption(const QFrame* panel);

// Checks or clears a radio button as code may: a cleared auto-exclusive
// button would otherwise stay checked. Runs no handler.
void SetRadioChecked(QRadioButton* radio, bool checked);

// The control of this name under root, or nullptr.
template <typename T>
T* FindControl(const QObject* root, const char* name)
{
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

}  // namespace trv::console
