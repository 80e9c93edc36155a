/*
 * Builds the crop tab from four digit-only fields (left, top, width, height), each starting at
 * "0", and Set and Disable buttons whose click handlers are registered in the window's event
 * table. Set reads the four fields when clicked and hands them to the engine's SetCrop; Disable
 * calls DisableCrop. The tab keeps no crop state of its own, so the engine reference has to stay
 * valid for as long as the buttons can be clicked.
 */
#include "console/mainform/CropTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/mainform/CropEngine.h"

namespace trv::console {

CropTab::CropTab(QWidget* parent, EventTable& events, CropEngine& engine) : QWidget(parent), engine_(engine)
{
    MakePage(this, "PNL_Crop");
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 4, 4, 4);
    auto* fields = new QGridLayout;
    // The pattern admits only ASCII digits, so no sign can be typed and a field can be emptied.
    // One validator, parented to the tab, serves all four fields.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    auto field = [&](const char* name, const char* caption) {
        auto* edit = MakeControl<QLineEdit>(this, name);
        edit->setValidator(digits);
        edit->setText("0");
        // Each call appends a row below the previous ones, with the caption in column 0 and the
        // edit in column 1.
        const int row = fields->rowCount();
        fields->addWidget(new QLabel(caption, this), row, 0);
        fields->addWidget(edit, row, 1);
        return edit;
    };
    ED_CropLeft = field("ED_CropLeft", "Left");
    ED_CropTop = field("ED_CropTop", "Top");
    ED_CropWidth = field("ED_CropWidth", "Width");
    ED_CropHeight = field("ED_CropHeight", "Height");
    rows->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    BTN_SetCrop = MakeControl<QPushButton>(this, "BTN_SetCrop");
    BTN_SetCrop->setText("Set");
    BTN_DisableCrop = MakeControl<QPushButton>(this, "BTN_DisableCrop");
    BTN_DisableCrop->setText("Disable");
    buttons->addWidget(BTN_SetCrop);
    buttons->addWidget(BTN_DisableCrop);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    rows->addStretch(1);

    events.Add(BTN_SetCrop, FormEvent::Click, Handler(this, &CropTab::BTN_SetCropClick));
    events.Add(BTN_DisableCrop, FormEvent::Click, Handler(this, &CropTab::BTN_DisableCropClick));
}

// Fields are read at click time, so "1920" gives 1920. A digit string beyond the int range also
// fails toInt and gives 0.
void CropTab::BTN_SetCropClick(QObject*)
{
    // A text that is no number counts as 0.
    const auto value = [](const QLineEdit* edit) { return edit->text().toInt(); };
    // The grab worker commits the crop and shows the error box when the card refuses it.
    engine_.SetCrop(value(ED_CropLeft), value(ED_CropTop), value(ED_CropWidth), value(ED_CropHeight));
}

// The four fields are neither read nor reset, so their values remain for the next Set.
void CropTab::BTN_DisableCropClick(QObject*)
{
    engine_.DisableCrop();
}

}  // namespace trv::console
