// The frame-compare tab (page PNL_FrameCompare): the compare mode, the
// reference list, the bit masks, and starting and stopping the engine's
// compare with the results window beside it.
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/compareresults/CompareErrorsForm.h"
#include "console/forms/ClassColors.h"
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/mainform/CompareRules.h"
#include "console/mainform/TConsoleMainForm.h"
#include "console/preferences/TPreferences.h"
#include "console/settings/Autoconfig.h"
#include "console/video/TVideo.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/trvcore/TRVCore.h"

namespace trv::console {

namespace {

constexpr const char* kMaskHint = "This field must always contain 12 binary digits";

// Tags of the controls the settings store keeps between runs.
constexpr int kTagComparePrevious = 40;
constexpr int kTagCompareReference = 41;
constexpr int kTagColorMask = 42;

// A drop-down list that reports its list opening and closing.
class DropDownList final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> dropDown;
    std::function<void()> closeUp;

    void showPopup() override
    {
        if (dropDown)
            dropDown();
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (closeUp)
            closeUp();
    }
};

// Hands every typed character of the mask fields to the form's key filter.
class MaskKeys final : public QObject {
public:
    explicit MaskKeys(TConsoleMainForm* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* press = static_cast<QKeyEvent*>(event);
        // Delete edits the field and a control chord (paste, undo) types a
        // control character; neither is a typed digit.
        if (press->key() == Qt::Key_Delete || (press->modifiers() & Qt::ControlModifier))
            return false;
        for (QChar c : press->text()) {
            char16_t key = c.unicode();
            form_->BinaryKeyFilter(watched, key);
            if (key == 0)
                return true;
        }
        return false;
    }

private:
    TConsoleMainForm* form_;
};

// The colour of an input field's background.
void SetFieldColor(QWidget* field, TColor color)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, ToQColor(color));
    palette.setColor(QPalette::Button, ToQColor(color));
    field->setPalette(palette);
}

std::string TextOf(const QLineEdit* field)
{
    return field->text().toStdString();
}

// A mask field's colour and hint by whether it holds a valid mask.
void ShowMaskValidity(QLineEdit* field, const TPreferences* prefs)
{
    const bool valid = IsValidMask(TextOf(field));
    SetFieldColor(field, !prefs ? clWindow : valid ? prefs->GetValidColor() : prefs->GetInvalidColor());
    field->setToolTip(valid ? QString() : QString(kMaskHint));
}

}  // namespace

struct TConsoleMainForm::CompareControls {
    QGroupBox* GBOX_CompareMode = nullptr;
    QRadioButton* RB_ComparePrevious = nullptr;
    QRadioButton* RB_CompareReference = nullptr;
    DropDownList* CB_ReferenceSource = nullptr;
    QPushButton* BTN_BrowserReference = nullptr;
    QCheckBox* CB_PixelAnalysis = nullptr;
    QCheckBox* CB_SnapErrors = nullptr;
    QCheckBox* CB_HighlightErrors = nullptr;
    QGroupBox* GBOX_CompareMask = nullptr;
    QLabel* LB_ColorMask = nullptr;
    QComboBox* CB_ColorMask = nullptr;
    QLabel* maskLabels[3] = {};     // LB_RMask, LB_GMask, LB_BMask
    QLineEdit* maskFields[3] = {};  // ED_RMask, ED_GMask, ED_BMask
    QLabel* LB_CmpErrs = nullptr;
    QPushButton* BTN_StartFrameCompare = nullptr;
    QPushButton* BTN_StopFrameCompare = nullptr;
};

void TConsoleMainForm::BuildComparePage(QWidget* page)
{
    compareControls = std::make_shared<CompareControls>();
    CompareControls& c = *compareControls;
    // The tab's longest texts fit the window's fixed width only in a
    // slightly smaller font.
    QFont small = page->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    page->setFont(small);
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, 0, 0, 0);

    c.GBOX_CompareMode = MakeControl<QGroupBox>(page, "GBOX_CompareMode");
    c.GBOX_CompareMode->setTitle(" Compare Mode ");
    auto* mode = new QVBoxLayout(c.GBOX_CompareMode);
    mode->setContentsMargins(4, 6, 2, 6);
    c.RB_ComparePrevious = MakeControl<QRadioButton>(c.GBOX_CompareMode, "RB_ComparePrevious", kTagComparePrevious);
    c.RB_ComparePrevious->setText("Compare to Previous Frame (On-board CRC Only)");
    c.RB_CompareReference = MakeControl<QRadioButton>(c.GBOX_CompareMode, "RB_CompareReference", kTagCompareReference);
    c.RB_CompareReference->setText("Compare to Reference");
    c.RB_CompareReference->setChecked(true);
    mode->addWidget(c.RB_ComparePrevious);
    mode->addWidget(c.RB_CompareReference);
    auto* reference = new QHBoxLayout;
    reference->setContentsMargins(18, 0, 0, 0);
    c.CB_ReferenceSource = MakeControl<DropDownList>(c.GBOX_CompareMode, "CB_ReferenceSource");
    c.BTN_BrowserReference = MakeControl<QPushButton>(c.GBOX_CompareMode, "BTN_BrowserReference");
    c.BTN_BrowserReference->setText("...");
    c.BTN_BrowserReference->setFixedWidth(25);
    reference->addWidget(c.CB_ReferenceSource, 1);
    reference->addWidget(c.BTN_BrowserReference);
    mode->addLayout(reference);
    const std::pair<QCheckBox**, std::pair<const char*, const char*>> checks[] = {
        {&c.CB_PixelAnalysis, {"CB_PixelAnalysis", "Perform software pixel compare"}},
        {&c.CB_SnapErrors, {"CB_SnapErrors", "Snapshot failed frames"}},
        {&c.CB_HighlightErrors, {"CB_HighlightErrors", "Highlight failed pixels"}}};
    for (const auto& [box, text] : checks) {
        *box = MakeControl<QCheckBox>(c.GBOX_CompareMode, text.first);
        (*box)->setText(text.second);
        mode->addWidget(*box);
    }
    rows->addWidget(c.GBOX_CompareMode);

    c.GBOX_CompareMask = MakeControl<QGroupBox>(page, "GBOX_CompareMask");
    c.GBOX_CompareMask->setTitle(" Compare Mask ");
    auto* mask = new QGridLayout(c.GBOX_CompareMask);
    mask->setContentsMargins(6, 6, 6, 6);
    mask->setColumnStretch(0, 1);
    c.LB_ColorMask = MakeControl<QLabel>(c.GBOX_CompareMask, "LB_ColorMask");
    c.LB_ColorMask->setText("Mask preset:");
    c.CB_ColorMask = MakeControl<QComboBox>(c.GBOX_CompareMask, "CB_ColorMask", kTagColorMask);
    for (const char* item : kMaskPresetItems)
        c.CB_ColorMask->addItem(item);
    c.CB_ColorMask->setCurrentIndex(1);
    mask->addWidget(c.LB_ColorMask, 0, 0);
    mask->addWidget(c.CB_ColorMask, 0, 1);
    const char* const labelNames[] = {"LB_RMask", "LB_GMask", "LB_BMask"};
    const char* const labelTexts[] = {
        "Red mask (12 bits, Binary):", "Green mask (12 bits, Binary):", "Blue mask (12 bits, Binary):"};
    const char* const fieldNames[] = {"ED_RMask", "ED_GMask", "ED_BMask"};
    auto* keys = new MaskKeys(this);
    for (int i = 0; i < 3; ++i) {
        c.maskLabels[i] = MakeControl<QLabel>(c.GBOX_CompareMask, labelNames[i]);
        c.maskLabels[i]->setText(labelTexts[i]);
        c.maskLabels[i]->setEnabled(false);
        c.maskFields[i] = MakeControl<QLineEdit>(c.GBOX_CompareMask, fieldNames[i]);
        c.maskFields[i]->setText(MaskPresetText(1));
        c.maskFields[i]->setEnabled(false);
        c.maskFields[i]->setFixedWidth(c.maskFields[i]->fontMetrics().horizontalAdvance("000000000000") + 12);
        c.maskFields[i]->installEventFilter(keys);
        mask->addWidget(c.maskLabels[i], i + 1, 0);
        mask->addWidget(c.maskFields[i], i + 1, 1);
    }
    rows->addWidget(c.GBOX_CompareMask);
    rows->addStretch(1);

    c.LB_CmpErrs = MakeControl<QLabel>(page, "LB_CmpErrs");
    c.LB_CmpErrs->setAlignment(Qt::AlignCenter);
    c.LB_CmpErrs->setWordWrap(true);
    SetTextColor(c.LB_CmpErrs, clRed);
    rows->addWidget(c.LB_CmpErrs);
    auto* buttons = new QHBoxLayout;
    c.BTN_StartFrameCompare = MakeControl<QPushButton>(page, "BTN_StartFrameCompare");
    c.BTN_StartFrameCompare->setText("Start");
    c.BTN_StopFrameCompare = MakeControl<QPushButton>(page, "BTN_StopFrameCompare");
    c.BTN_StopFrameCompare->setText("Stop");
    c.BTN_StopFrameCompare->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(c.BTN_StartFrameCompare);
    buttons->addWidget(c.BTN_StopFrameCompare);
    rows->addLayout(buttons);

    c.CB_ReferenceSource->dropDown = [this, list = c.CB_ReferenceSource] { CB_ReferenceSourceDropDown(list); };
    c.CB_ReferenceSource->closeUp = [this, list = c.CB_ReferenceSource] { CB_ReferenceSourceCloseUp(list); };
    events_->Add(c.RB_ComparePrevious, FormEvent::Click, Handler(this, &TConsoleMainForm::RB_CompareMode));
    events_->Add(c.RB_CompareReference, FormEvent::Click, Handler(this, &TConsoleMainForm::RB_CompareMode));
    events_->Add(c.CB_PixelAnalysis, FormEvent::Click, Handler(this, &TConsoleMainForm::CB_PixelAnalysisClick));
    events_->Add(c.CB_ReferenceSource, FormEvent::Change, Handler(this, &TConsoleMainForm::CB_ReferenceSourceChange));
    events_->Add(c.BTN_BrowserReference, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_BrowserReferenceClick));
    events_->Add(c.CB_ColorMask, FormEvent::Change, Handler(this, &TConsoleMainForm::CB_ColorMaskChange));
    for (QLineEdit* field : c.maskFields)
        events_->Add(field, FormEvent::Change, Handler(this, &TConsoleMainForm::ED_RMaskChange));
    events_->Add(c.BTN_StartFrameCompare, FormEvent::Click,
                 Handler(this, &TConsoleMainForm::BTN_StartFrameCompareClick));
    events_->Add(c.BTN_StopFrameCompare, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_StopFrameCompareClick));
}

bool TConsoleMainForm::CompareRuns() const
{
    return frameComparing;
}

int TConsoleMainForm::ParseBinaryMask(const std::string& text)
{
    return console::ParseBinaryMask(text);
}

void TConsoleMainForm::RB_CompareMode(QObject*)
{
    UpdateCompareControls();
}

void TConsoleMainForm::CB_PixelAnalysisClick(QObject*)
{
    UpdateCompareControls();
}

void TConsoleMainForm::CB_ReferenceSourceChange(QObject*)
{
    UpdateCompareControls();
}

void TConsoleMainForm::CB_ReferenceSourceCloseUp(QObject*)
{
    UpdateCompareControls();
}

void TConsoleMainForm::CB_ReferenceSourceDropDown(QObject*)
{
    SetFieldColor(compareControls->CB_ReferenceSource, clWindow);
}

void TConsoleMainForm::BinaryKeyFilter(QObject*, char16_t& key)
{
    if (!KeepBinaryKey(key))
        key = 0;
}

void TConsoleMainForm::ED_RMaskChange(QObject* sender)
{
    if (auto* field = qobject_cast<QLineEdit*>(sender))
        ShowMaskValidity(field, forms_.preferences);
    UpdateCompareControls();
}

void TConsoleMainForm::CB_ColorMaskChange(QObject*)
{
    CompareControls& c = *compareControls;
    int item = c.CB_ColorMask->currentIndex();
    if (item < 0 || item > kCustomMaskItem) {
        item = 0;
        c.CB_ColorMask->setCurrentIndex(item);
    }
    const bool custom = item == kCustomMaskItem;
    for (int i = 0; i < 3; ++i) {
        c.maskLabels[i]->setEnabled(custom);
        c.maskFields[i]->setEnabled(custom);
    }
    const char* preset = MaskPresetText(item);
    if (!preset)
        return;
    // Fields the preset changes show their state again, as if typed; the
    // controls' second pass through here then changes nothing.
    bool changed = false;
    for (QLineEdit* field : c.maskFields) {
        if (field->text() != QLatin1String(preset)) {
            field->setText(preset);
            ShowMaskValidity(field, forms_.preferences);
            changed = true;
        }
    }
    if (changed)
        UpdateCompareControls();
}

void TConsoleMainForm::RefreshReferenceList()
{
    if (!compareControls)
        return;
    QComboBox* list = compareControls->CB_ReferenceSource;
    const QString kept = list->currentIndex() >= 0 ? list->currentText() : QString();
    QStringList items;
    if (core_)
        items = QString::fromStdString(core_->GetSnapshotNames("<", ">")).split("\r\n", Qt::SkipEmptyParts);
    {
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(kept.isEmpty() ? -1 : list->findText(kept, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    UpdateCompareControls();
}

void TConsoleMainForm::BTN_BrowserReferenceClick(QObject*)
{
    Prompts* prompts = CurrentPrompts();
    if (!prompts || !forms_.video)
        return;
    FileRequest request;
    request.title = "Open Reference";
    request.folder = Autoconfig::ReadProgramString("LastRefImageDir", QDir::homePath().toStdString());
    request.filters = {
        {"JPEG", {"*.JPG"}},           {"Portable Pixel Map", {"*.PPM"}}, {"Portable Network Graphics", {"*.PNG"}},
        {"Windows bitmap", {"*.BMP"}}, {"RAW Data", {"*.RAW"}},           {"ASCII (for Debug)", {"*.ASC"}}};
    const std::optional<FileChoice> choice = prompts->ChooseOpenFile(request);
    if (!choice)
        return;
    Autoconfig::WriteProgramString("LastRefImageDir",
                                   QFileInfo(QString::fromStdString(choice->path)).absolutePath().toStdString());
    // The loader adds the snapshot and has the list refreshed, or shows why it could not.
    const std::string name = forms_.video->LoadImageFile(choice->path);
    if (name.empty())
        return;
    QComboBox* list = compareControls->CB_ReferenceSource;
    list->setCurrentIndex(
        list->findText(QString::fromStdString("<" + name + ">"), Qt::MatchExactly | Qt::MatchCaseSensitive));
    UpdateCompareControls();
}

void TConsoleMainForm::UpdateCompareControls()
{
    if (!compareControls)
        return;
    CompareControls& c = *compareControls;
    TPreferences* prefs = forms_.preferences;
    const bool referenceChosen = c.CB_ReferenceSource->currentIndex() >= 0;
    SetFieldColor(c.CB_ReferenceSource, !prefs            ? clWindow
                                        : referenceChosen ? prefs->GetValidColor()
                                                          : prefs->GetInvalidColor());
    const bool reference = c.RB_CompareReference->isChecked();
    if (frameComparing) {
        for (QWidget* w : std::initializer_list<QWidget*>{c.CB_ReferenceSource, c.BTN_BrowserReference,
                                                          c.CB_PixelAnalysis, c.CB_HighlightErrors, c.CB_SnapErrors})
            w->setEnabled(false);
        for (int i = 0; i < 3; ++i) {
            c.maskLabels[i]->setEnabled(false);
            c.maskFields[i]->setEnabled(false);
        }
    } else {
        c.BTN_BrowserReference->setEnabled(reference);
        c.CB_ReferenceSource->setEnabled(reference);
        c.CB_PixelAnalysis->setEnabled(reference);
        const bool pixel = reference && c.CB_PixelAnalysis->isChecked();
        c.CB_HighlightErrors->setEnabled(pixel);
        c.CB_SnapErrors->setEnabled(pixel);
        CB_ColorMaskChange(nullptr);
    }

    CompareStartInputs in;
    in.comparing = frameComparing;
    in.referenceMode = reference;
    in.referenceSelected = c.CB_ReferenceSource->currentIndex() >= 0;
    in.pixelCompare = c.CB_PixelAnalysis->isEnabled() && c.CB_PixelAnalysis->isChecked();
    const DeviceDescriptor* device = core_ ? core_->SelectedDevice() : nullptr;
    in.deviceSelected = device != nullptr;
    in.deviceType = device ? device->deviceType : 0;
    for (int i = 0; i < 3; ++i)
        in.masksValid[i] = IsValidMask(TextOf(c.maskFields[i]));
    const ConsoleStatus* status = GetConsoleStatus();
    in.noSignal = status && status->Get(CONSOLE_STATE_NO_SIGNAL);
    const CompareStartVerdict verdict = JudgeCompareStart(in);
    c.BTN_StartFrameCompare->setEnabled(verdict.startEnabled);
    if (verdict.message)
        c.LB_CmpErrs->setText(QString::fromStdString(*verdict.message));

    c.BTN_StopFrameCompare->setEnabled(frameComparing);
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.RB_CompareReference, c.RB_ComparePrevious, c.LB_ColorMask, c.CB_ColorMask})
        w->setEnabled(!frameComparing);
}

void TConsoleMainForm::BTN_StartFrameCompareClick(QObject*)
{
    if (!core_)
        return;
    CompareControls& c = *compareControls;
    const bool reference = c.RB_CompareReference->isChecked();
    const bool pixel = c.CB_PixelAnalysis->isEnabled() && c.CB_PixelAnalysis->isChecked();
    if (TCompareErrors* results = forms_.compareErrors) {
        results->SetCompareToReference(reference);
        results->SetCompareToPrevious(c.RB_ComparePrevious->isChecked());
        results->SetPixelCompare(pixel);
    }
    frameComparing =
        core_->StartCompare(true, reference, pixel, c.CB_HighlightErrors->isChecked(), c.CB_SnapErrors->isChecked(),
                            c.CB_ReferenceSource->currentIndex(), EngineComponentMask(TextOf(c.maskFields[0])),
                            EngineComponentMask(TextOf(c.maskFields[1])), EngineComponentMask(TextOf(c.maskFields[2])));
    // A refusal has been explained by the engine.
    if (!frameComparing)
        return;
    if (forms_.video)
        forms_.video->SetModeButtonsEnabled(pixel);
    UpdateCompareControls();
    if (ConsoleStatus* status = GetConsoleStatus()) {
        status->Clear(CONSOLE_STATE_WAITING);
        status->Set(CONSOLE_STATE_COMPARING);
    }
    if (TCompareErrors* results = forms_.compareErrors) {
        // The counters start from nothing; the workers report from here on.
        results->Refresh();
        results->show();
        results->BTN_SaveCounters->setEnabled(false);
    }
}

void TConsoleMainForm::BTN_StopFrameCompareClick(QObject*)
{
    if (core_)
        core_->StopCompare();
    frameComparing = false;
    if (forms_.video)
        forms_.video->SetModeButtonsEnabled(false);
    UpdateCompareControls();
    if (ConsoleStatus* status = GetConsoleStatus()) {
        status->Set(CONSOLE_STATE_WAITING);
        status->Clear(CONSOLE_STATE_COMPARING);
    }
    if (TCompareErrors* results = forms_.compareErrors)
        results->BTN_SaveCounters->setEnabled(true);
}

void TConsoleMainForm::OnCompareResults()
{
    if (forms_.compareErrors)
        forms_.compareErrors->Refresh();
}

void TConsoleMainForm::OnCompareStopped()
{
    // The engine's report can arrive after the compare was ended here.
    if (CompareRuns())
        BTN_StopFrameCompareClick(nullptr);
}

}  // namespace trv::console
