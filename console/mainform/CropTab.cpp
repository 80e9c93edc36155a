// The crop tab (page PNL_Crop), offered when the program setting
// "enable_crop" is set: sets or disables the capture crop.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/mainform/LvdsTabState.h"
#include "engine/trvcore/TRVCore.h"

namespace trv::console {

void TConsoleMainForm::BuildCropPage(QWidget* page)
{
    if (!lvdsTab_)
        lvdsTab_ = new LvdsTabState(this);
    LvdsTabState& t = *lvdsTab_;
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(4, 4, 4, 4);
    auto* fields = new QGridLayout;
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), page);
    auto field = [&](const char* name, const char* caption) {
        auto* edit = MakeControl<QLineEdit>(page, name);
        edit->setValidator(digits);
        edit->setText("0");
        const int row = fields->rowCount();
        fields->addWidget(new QLabel(caption, page), row, 0);
        fields->addWidget(edit, row, 1);
        return edit;
    };
    t.ED_CropLeft = field("ED_CropLeft", "Left");
    t.ED_CropTop = field("ED_CropTop", "Top");
    t.ED_CropWidth = field("ED_CropWidth", "Width");
    t.ED_CropHeight = field("ED_CropHeight", "Height");
    rows->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    t.BTN_SetCrop = MakeControl<QPushButton>(page, "BTN_SetCrop");
    t.BTN_SetCrop->setText("Set");
    t.BTN_DisableCrop = MakeControl<QPushButton>(page, "BTN_DisableCrop");
    t.BTN_DisableCrop->setText("Disable");
    buttons->addWidget(t.BTN_SetCrop);
    buttons->addWidget(t.BTN_DisableCrop);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    rows->addStretch(1);

    events_->Add(t.BTN_SetCrop, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_SetCropClick));
    events_->Add(t.BTN_DisableCrop, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_DisableCropClick));
}

void TConsoleMainForm::BTN_SetCropClick(QObject*)
{
    if (!core_)
        return;
    // A text that is no number counts as 0.
    const auto value = [](const QLineEdit* edit) { return edit->text().toInt(); };
    LvdsTabState& t = *lvdsTab_;
    // The grab worker commits the crop and shows the error box when the card refuses it.
    core_->SetCrop(value(t.ED_CropLeft), value(t.ED_CropTop), value(t.ED_CropWidth), value(t.ED_CropHeight));
}

void TConsoleMainForm::BTN_DisableCropClick(QObject*)
{
    if (core_)
        core_->DisableCrop();
}

}  // namespace trv::console
