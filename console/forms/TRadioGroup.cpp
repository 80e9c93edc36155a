#include "console/forms/TRadioGroup.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace trv::console {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), buttons_(this)
{
    new QVBoxLayout(this);
    buttons_.setExclusive(true);
    connect(&buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::ItemClicked);
}

void TRadioGroup::SetItems(const QStringList& items)
{
    for (QAbstractButton* b : buttons_.buttons()) {
        buttons_.removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], this);
        layout()->addWidget(radio);
        buttons_.addButton(radio, i);
    }
}

QStringList TRadioGroup::Items() const
{
    QStringList out;
    for (QAbstractButton* b : buttons_.buttons())
        out << b->text();
    return out;
}

int TRadioGroup::ItemIndex() const
{
    return buttons_.checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = buttons_.button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; lift that to clear it.
    if (QAbstractButton* checked = buttons_.checkedButton()) {
        buttons_.setExclusive(false);
        checked->setChecked(false);
        buttons_.setExclusive(true);
    }
}

}  // namespace trv::console
