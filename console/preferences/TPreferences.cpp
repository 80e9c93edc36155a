/*
 * A preferences dialog for input-field colour clues, window behaviour, PNG and JPEG saving and
 * memory budgets. BuildControls lays out the controls and routes their events through the event
 * table, and FormCreate then loads stored values into them. Colour choices wait in pending fields
 * until Apply copies them over the stored ones, while the slider and frame-queue handlers update
 * the applied fields at once. Apply writes every value to the program store and accepts, and
 * Cancel reloads the store and rejects. AttachEngine lets the engine's workers read the settings
 * through callbacks, and DetachEngine takes them back.
 */
#include "console/preferences/TPreferences.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/preferences/SettingsSink.h"
#include "console/settings/Autoconfig.h"

namespace trv::console {
namespace {

// The defaults used when nothing is stored and by the Defaults button: PNG level 1 of 0..9, JPEG
// quality 95 of 1..100, and megabytes for the frame queue (100..1000) and snapshots (100..500).
constexpr int kPngDefault = 1;
constexpr int kJpgDefault = 95;
constexpr int kFrameQueueDefault = 500;
constexpr int kSnapshotDefault = 300;

// The read-only field means only the arrows move the value, 10 per step, so a spin box starting at
// 300 shows 310 after one up click; the range still clamps at its ends.
QSpinBox* MakeUpDown(QWidget* parent, const char* name, int low, int high, int position)
{
    auto* upDown = MakeControl<QSpinBox>(parent, name);
    upDown->setRange(low, high);
    upDown->setSingleStep(10);
    upDown->setValue(position);
    // The field beside the arrows only shows the position.
    if (auto* field = upDown->findChild<QLineEdit*>())
        field->setReadOnly(true);
    return upDown;
}

QHBoxLayout* Row(QVBoxLayout* into)
{
    auto* row = new QHBoxLayout;
    into->addLayout(row);
    return row;
}

}  // namespace

// The event table is made before BuildControls, which registers every handler in it, and
// FormCreate needs the built controls.
TPreferences::TPreferences(QWidget* parent) : QDialog(parent), events_(new EventTable(this))
{
    setObjectName("Preferences");
    SetTag(this, 1);
    setWindowTitle("Preferences");
    BuildControls();
    FormCreate();
}

TPreferences::~TPreferences()
{
    // Detaching first empties the worker callbacks, which capture this, before any member goes
    // away.
    DetachEngine();
    // The store saves the check boxes and the form's place as it goes.
    autoconfig_.reset();
}

// Each lambda runs on the calling worker's own thread whenever that worker asks, so the getters it
// calls are read across threads. A null engine only records the null and hands out nothing.
void TPreferences::AttachEngine(SettingsSink* engine)
{
    engine_ = engine;
    if (engine_)
        engine_->SetSettingSources([this] { return GetJpgQuality(); }, [this] { return GetPngLevel(); },
                                   [this] { return static_cast<int64_t>(GetFrameQueueBudget()); });
}

// Empty functions make the workers fall back to their own defaults, as SettingsSink describes.
void TPreferences::DetachEngine()
{
    if (engine_)
        engine_->SetSettingSources(nullptr, nullptr, nullptr);
    engine_ = nullptr;
}

void TPreferences::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    // The fixed size constraint keeps the dialog at its contents' size, so the user cannot resize
    // it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    auto* gui = MakeControl<QGroupBox>(this, "GBOX_GUI");
    gui->setTitle(" GUI Behaviour ");
    auto* guiRows = new QVBoxLayout(gui);
    CB_UseVisualClues = MakeControl<QCheckBox>(gui, "CB_UseVisualClues", 1);
    CB_UseVisualClues->setText("Use Visual clues on input fields");
    guiRows->addWidget(CB_UseVisualClues);
    // Builds one row of a colour sample and its chooser button. The button starts disabled;
    // CB_UseVisualCluesClick enables it when clues are turned on.
    auto sampleRow = [&](const char* image, const char* button, const char* caption, QLabel*& sample,
                         QPushButton*& chooser) {
        QHBoxLayout* row = Row(guiRows);
        sample = MakeControl<QLabel>(gui, image);
        sample->setFixedSize(25, 17);
        chooser = MakeControl<QPushButton>(gui, button);
        chooser->setText(caption);
        chooser->setEnabled(false);
        row->addWidget(sample);
        row->addWidget(chooser, 1);
    };
    sampleRow("IMG_ValidColor", "BTN_SetValidInputColor", "Set color for valid input fields ...", IMG_ValidColor,
              BTN_SetValidInputColor);
    sampleRow("IMG_InvalidColor", "BTN_SetInvalidInputColor", "Set color for invalid input fields ...",
              IMG_InvalidColor, BTN_SetInvalidInputColor);
    // These check boxes start checked and are made with the same extra argument as
    // CB_UseVisualClues, unlike the other controls.
    auto check = [&](const char* name, const char* caption) {
        auto* box = MakeControl<QCheckBox>(gui, name, 1);
        box->setText(caption);
        box->setChecked(true);
        guiRows->addWidget(box);
        return box;
    };
    CB_MinimizeOption = check("CB_MinimizeOption", "Automatically minimize Controls window");
    CB_TooltipOption = check("CB_TooltipOption", "Use Tooltips");
    CB_AutoBrowse = check("CB_AutoBrowse", "Automatically open file browser after recording");
    top->addWidget(gui);

    auto* image = MakeControl<QGroupBox>(this, "GBOX_ImageSaving");
    image->setTitle(" Image saving ");
    auto* imageRows = new QVBoxLayout(image);
    // A scroll bar with a page step of 1, so a click in its track moves it one level. Its label to
    // the right is filled in by the change handlers.
    auto slider = [&](const char* caption, const char* name, const char* label, int low, int high, int position,
                      QScrollBar*& bar, QLabel*& text) {
        imageRows->addWidget(new QLabel(caption, image));
        QHBoxLayout* row = Row(imageRows);
        bar = MakeControl<QScrollBar>(image, name);
        bar->setOrientation(Qt::Horizontal);
        bar->setRange(low, high);
        bar->setPageStep(1);
        bar->setValue(position);
        text = MakeControl<QLabel>(image, label);
        text->setMinimumWidth(110);
        row->addWidget(bar, 1);
        row->addWidget(text);
    };
    slider("PNG Compression: (Higher setting = more compression)", "SB_PNGOption", "LB_PNGOption", 0, 9, kPngDefault,
           SB_PNGOption, LB_PNGOption);
    slider("JPG Quality: (Higher setting = better quality)", "SB_JPGOption", "LB_JPGQuality", 1, 100, kJpgDefault,
           SB_JPGOption, LB_JPGQuality);
    top->addWidget(image);

    auto* memory = MakeControl<QGroupBox>(this, "GBOX_Memory");
    memory->setTitle(" Memory resources ");
    auto* memoryRows = new QVBoxLayout(memory);
    // A "Use Max. <spin box> <unit>" row for one memory budget.
    auto budget = [&](const char* name, int low, int high, int position, const char* unit) {
        QHBoxLayout* row = Row(memoryRows);
        row->addWidget(new QLabel("Use Max. ", memory));
        QSpinBox* upDown = MakeUpDown(memory, name, low, high, position);
        row->addWidget(upDown);
        row->addWidget(new QLabel(unit, memory), 1);
        return upDown;
    };
    UD_SnapshotMem = budget("UD_SnapshotMem", 100, 500, kSnapshotDefault, "MB of system RAM for snapshots");
    UD_FQMem = budget("UD_FQMem", 100, 1000, kFrameQueueDefault, "MB of system RAM for frame queue");
    top->addWidget(memory);

    QHBoxLayout* buttons = Row(top);
    BitBtn1 = MakeControl<QPushButton>(this, "BitBtn1");
    BitBtn1->setText("Defaults");
    BTN_Cancel = MakeControl<QPushButton>(this, "BTN_Cancel");
    BTN_Cancel->setText("Cancel");
    BTN_Apply = MakeControl<QPushButton>(this, "BTN_Apply");
    BTN_Apply->setText("Apply");
    BTN_Apply->setDefault(true);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(BTN_Cancel);
    buttons->addWidget(BTN_Apply);
    // The dialog takes its contents' size now, so it counts as fixed-size
    // before it is first shown.
    top->activate();

    events_->Add(CB_UseVisualClues, FormEvent::Click, Handler(this, &TPreferences::CB_UseVisualCluesClick));
    events_->Add(BTN_SetValidInputColor, FormEvent::Click, Handler(this, &TPreferences::BTN_SetValidInputColorClick));
    events_->Add(BTN_SetInvalidInputColor, FormEvent::Click,
                 Handler(this, &TPreferences::BTN_SetInvalidInputColorClick));
    events_->Add(SB_PNGOption, FormEvent::Change, Handler(this, &TPreferences::SB_PNGOptionChange));
    events_->Add(SB_JPGOption, FormEvent::Change, Handler(this, &TPreferences::SB_JPGOptionChange));
    events_->Add(UD_SnapshotMem, FormEvent::Change, Handler(this, &TPreferences::UD_SnapshotMemChanging));
    events_->Add(UD_FQMem, FormEvent::Change, Handler(this, &TPreferences::UD_FQMemChanging));
    events_->Add(BTN_Apply, FormEvent::Click, Handler(this, &TPreferences::BTN_ApplyClick));
    events_->Add(BTN_Cancel, FormEvent::Click, Handler(this, &TPreferences::BTN_CancelClick));
    events_->Add(BitBtn1, FormEvent::Click, Handler(this, &TPreferences::BitBtn1Click));
}

// The slider handlers are called directly so the labels and applied values match the stored
// levels. The samples are painted last because they depend on the stored colours read just before.
void TPreferences::FormCreate()
{
    autoconfig_ = Autoconfig::ForForm(this);
    // No colour choice is pending at start, so the samples and Apply use the stored colours.
    validChosen_ = invalidChosen_ = false;
    ReadStoredValues();
    SB_PNGOptionChange(nullptr);
    SB_JPGOptionChange(nullptr);
    UpdateColourSamples();
}

// Stored values outside a control's range are taken at the nearest end.
void TPreferences::ReadStoredValues()
{
    // Both colours fall back to clWindow, the plain field colour, when nothing is stored.
    storedValid_ = static_cast<TColor>(Autoconfig::ReadProgramInteger("ValidInputColor", static_cast<int>(clWindow)));
    storedInvalid_ =
        static_cast<TColor>(Autoconfig::ReadProgramInteger("InvalidInputColor", static_cast<int>(clWindow)));
    SB_PNGOption->setValue(Autoconfig::ReadProgramInteger("PNGOption", kPngDefault));
    SB_JPGOption->setValue(Autoconfig::ReadProgramInteger("JPGOption", kJpgDefault));
    UD_FQMem->setValue(Autoconfig::ReadProgramInteger("FrameQMem", kFrameQueueDefault));
    UD_SnapshotMem->setValue(Autoconfig::ReadProgramInteger("SnapshotMem", kSnapshotDefault));
    // The applied values are taken after setValue, so they hold the clamped values. For example, a
    // stored JPGOption of 150 becomes 100.
    appliedPng_ = SB_PNGOption->value();
    appliedJpg_ = SB_JPGOption->value();
    appliedFrameQueueMB_ = UD_FQMem->value();
}

TColor TPreferences::GetValidColor() const
{
    // With clues off, every field gets the plain window colour whatever colour is stored.
    return CB_UseVisualClues->isChecked() ? storedValid_ : clWindow;
}

TColor TPreferences::GetInvalidColor() const
{
    return CB_UseVisualClues->isChecked() ? storedInvalid_ : clWindow;
}

bool TPreferences::GetAutoMinimize() const
{
    return CB_MinimizeOption->isChecked();
}

bool TPreferences::GetAutoBrowse() const
{
    return CB_AutoBrowse->isChecked();
}

void TPreferences::UpdateColourSamples()
{
    bool clues = CB_UseVisualClues->isChecked();
    // Paints a filled rectangle with a black outline. The outline stops at width-1 and height-1 so
    // it fits inside the pixmap: 0..24 by 0..16 for the 25x17 sample.
    auto paint = [](QLabel* sample, TColor color) {
        QPixmap pixmap(sample->size());
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(Qt::black);
        p.setBrush(ToQColor(color));
        p.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
        p.end();
        sample->setPixmap(pixmap);
    };
    // A pending choice is shown over the stored colour. With clues off the sample takes the button
    // face colour.
    paint(IMG_ValidColor, clues ? (validChosen_ ? pendingValid_ : storedValid_) : clBtnFace);
    paint(IMG_InvalidColor, clues ? (invalidChosen_ ? pendingInvalid_ : storedInvalid_) : clBtnFace);
}

void TPreferences::CB_UseVisualCluesClick(QObject*)
{
    bool on = CB_UseVisualClues->isChecked();
    BTN_SetValidInputColor->setEnabled(on);
    BTN_SetInvalidInputColor->setEnabled(on);
    UpdateColourSamples();
}

void TPreferences::ChooseColour(TColor& pending, bool& chosen, TColor stored)
{
    // The picker opens on the pending colour if one was already chosen, otherwise on the stored
    // one. If the picker is dismissed, nothing changes.
    std::optional<uint32_t> picked = CurrentPrompts()->ChooseColor(chosen ? pending : stored);
    if (!picked)
        return;
    pending = *picked;
    chosen = true;
    UpdateColourSamples();
}

void TPreferences::BTN_SetValidInputColorClick(QObject*)
{
    ChooseColour(pendingValid_, validChosen_, storedValid_);
}

void TPreferences::BTN_SetInvalidInputColorClick(QObject*)
{
    ChooseColour(pendingInvalid_, invalidChosen_, storedInvalid_);
}

// The PNG level is applied at once, without Apply. The label names the ends and level 1 in words,
// so 0 shows "No Compression" and 5 shows "Compression level 5".
void TPreferences::SB_PNGOptionChange(QObject*)
{
    int level = SB_PNGOption->value();
    appliedPng_ = level;
    QString text;
    switch (level) {
        case 0:
            text = "No Compression";
            break;
        case 1:
            text = "Lowest compression";
            break;
        case 9:
            text = "Best compression";
            break;
        default:
            text = QString("Compression level %1").arg(level);
            break;
    }
    LB_PNGOption->setText(text);
}

void TPreferences::SB_JPGOptionChange(QObject*)
{
    appliedJpg_ = SB_JPGOption->value();
    LB_JPGQuality->setText(QString("Quality level %1").arg(SB_JPGOption->value()));
}

void TPreferences::UD_SnapshotMemChanging(QObject*)
{
    // Only stored: the engine limits snapshots by their count.
}

// The frame-queue budget is applied as soon as the spin box changes.
void TPreferences::UD_FQMemChanging(QObject*)
{
    appliedFrameQueueMB_ = UD_FQMem->value();
}

// Colours become stored only here, and only if the user picked one. Every value is then written to
// the program store together.
void TPreferences::BTN_ApplyClick(QObject*)
{
    if (validChosen_)
        storedValid_ = pendingValid_;
    if (invalidChosen_)
        storedInvalid_ = pendingInvalid_;
    validChosen_ = invalidChosen_ = false;
    Autoconfig::WriteProgramInteger("ValidInputColor", static_cast<int>(storedValid_));
    Autoconfig::WriteProgramInteger("InvalidInputColor", static_cast<int>(storedInvalid_));
    Autoconfig::WriteProgramInteger("PNGOption", SB_PNGOption->value());
    Autoconfig::WriteProgramInteger("JPGOption", SB_JPGOption->value());
    Autoconfig::WriteProgramInteger("FrameQMem", UD_FQMem->value());
    Autoconfig::WriteProgramInteger("SnapshotMem", UD_SnapshotMem->value());
    // SaveAll saves what the form's own store keeps, such as the check boxes and the form's place,
    // alongside the program integers written above.
    autoconfig_->SaveAll();
    accept();
}

// LoadAll(true) returns the stored controls to their saved state. ReadStoredValues and the two
// handlers then undo any slider and spin box moves, along with their applied values, before the
// dialog closes.
void TPreferences::BTN_CancelClick(QObject*)
{
    autoconfig_->LoadAll(true);
    ReadStoredValues();
    SB_PNGOptionChange(nullptr);
    SB_JPGOptionChange(nullptr);
    appliedFrameQueueMB_ = UD_FQMem->value();
    validChosen_ = invalidChosen_ = false;
    UpdateColourSamples();
    reject();
}

// Defaults only sets the controls and writes nothing; Apply stores the defaults, and Cancel goes
// back to the stored values.
void TPreferences::BitBtn1Click(QObject*)
{
    CB_UseVisualClues->setChecked(false);
    // The handler is called directly so the chooser buttons are disabled and the samples repainted
    // together with the check box change.
    CB_UseVisualCluesClick(CB_UseVisualClues);
    CB_MinimizeOption->setChecked(true);
    CB_TooltipOption->setChecked(true);
    CB_AutoBrowse->setChecked(true);
    SB_PNGOption->setValue(kPngDefault);
    SB_JPGOption->setValue(kJpgDefault);
    // Called so the labels and applied levels follow the new slider positions.
    SB_PNGOptionChange(nullptr);
    SB_JPGOptionChange(nullptr);
    UD_SnapshotMem->setValue(kSnapshotDefault);
    UD_FQMem->setValue(kFrameQueueDefault);
}

void TPreferences::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TPreferences::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    FormHide();
}

// The samples are repainted each time the dialog is shown, so they match the stored colours and
// any pending choices.
void TPreferences::FormShow()
{
    UpdateColourSamples();
}

void TPreferences::FormHide()
{
    // A dialog closed by its window button ends as Cancel (QDialog's reject).
    if (autoconfig_)
        autoconfig_->SaveAll();
}

}  // namespace trv::console
