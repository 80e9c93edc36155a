/*
 * Builds the frame-compare tab's controls, wires them through the event table, and keeps them
 * consistent through UpdateCompareControls, which every handler ends in. That method sets the
 * enable states from the mode and frameComparing_, reapplies the mask preset, and takes the Start
 * button's state and the error label's text from JudgeCompareStart. Start hands the mode, the
 * options, the reference index and the three shifted masks to CompareEngine. frameComparing_
 * records whether the engine accepted, and Stop or the engine's stop report clears it. The mask
 * fields are filtered key by key through MaskKeys and coloured by validity.
 */
#include "console/mainform/CompareTab.h"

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
#include "console/mainform/CompareEngine.h"
#include "console/mainform/CompareRules.h"
#include "console/mainform/ConsoleForms.h"
#include "console/preferences/TPreferences.h"
#include "console/settings/Autoconfig.h"
#include "console/video/TVideo.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/trvcore/Descriptors.h"

namespace trv::console {

namespace {

// Tooltip a mask field shows while its text fails IsValidMask.
constexpr const char* kMaskHint = "This field must always contain 12 binary digits";

// Tags of the controls the settings store keeps between runs.
constexpr int kTagComparePrevious = 40;
constexpr int kTagCompareReference = 41;
constexpr int kTagColorMask = 42;

// A drop-down list that reports its list opening and closing.
class DropDownList final : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Run before the list opens and after it closes; either may be unset.
    std::function<void()> dropDown;
    std::function<void()> closeUp;

    // The callback runs before the base opens the popup, so the colour it sets is in place when
    // the list shows.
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

// Hands every typed character of the mask fields to the tab's key filter.
class MaskKeys final : public QObject {
public:
    explicit MaskKeys(CompareTab* tab) : QObject(tab), tab_(tab) {}

protected:
    // Returning true swallows the key press so the field never sees it; false lets it through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* press = static_cast<QKeyEvent*>(event);
        // Delete edits the field and a control chord (paste, undo) types a
        // control character; neither is a typed digit.
        if (press->key() == Qt::Key_Delete || (press->modifiers() & Qt::ControlModifier))
            return false;
        // Each character of the press goes through the tab's filter, and the first one zeroed
        // swallows the whole press. "1" passes and "a" is dropped. Keys with no text, such as the
        // arrows, skip the loop and pass.
        for (QChar c : press->text()) {
            char16_t key = c.unicode();
            tab_->BinaryKeyFilter(watched, key);
            if (key == 0)
                return true;
        }
        return false;
    }

private:
    CompareTab* tab_;
};

std::string TextOf(const QLineEdit* field)
{
    return field->text().toStdString();
}

// A mask field's colour and hint by whether it holds a valid mask.
void ShowMaskValidity(QLineEdit* field, const TPreferences* prefs)
{
    // Without preferences the field keeps the window colour; otherwise it takes the valid or
    // invalid colour. The hint is cleared once the text is valid.
    const bool valid = IsValidMask(TextOf(field));
    SetFieldColor(field, !prefs ? clWindow : valid ? prefs->GetValidColor() : prefs->GetInvalidColor());
    field->setToolTip(valid ? QString() : QString(kMaskHint));
}

}  // namespace

CompareTab::CompareTab(QWidget* parent, EventTable& events, CompareEngine& engine, const ConsoleForms& forms)
    : QWidget(parent), engine_(engine), forms_(forms)
{
    MakePage(this, "PNL_FrameCompare");
    // The tab's longest texts fit the window's fixed width only in a
    // slightly smaller font.
    QFont small = font();
    // Scales the inherited size, so a 10-point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);

    GBOX_CompareMode = MakeControl<QGroupBox>(this, "GBOX_CompareMode");
    GBOX_CompareMode->setTitle(" Compare Mode ");
    auto* mode = new QVBoxLayout(GBOX_CompareMode);
    mode->setContentsMargins(4, 6, 2, 6);
    // The tags let the settings store keep these buttons' state between runs.
    RB_ComparePrevious = MakeControl<QRadioButton>(GBOX_CompareMode, "RB_ComparePrevious", kTagComparePrevious);
    RB_ComparePrevious->setText("Compare to Previous Frame (On-board CRC Only)");
    RB_CompareReference = MakeControl<QRadioButton>(GBOX_CompareMode, "RB_CompareReference", kTagCompareReference);
    RB_CompareReference->setText("Compare to Reference");
    // Reference mode is the default, matching CompareStartInputs' referenceMode default.
    RB_CompareReference->setChecked(true);
    mode->addWidget(RB_ComparePrevious);
    mode->addWidget(RB_CompareReference);
    auto* reference = new QHBoxLayout;
    reference->setContentsMargins(18, 0, 0, 0);
    // Opening the list resets its colour to the window colour. Closing it reruns
    // UpdateCompareControls, which colours it again by whether an item is selected.
    auto* referenceList = MakeControl<DropDownList>(GBOX_CompareMode, "CB_ReferenceSource");
    referenceList->dropDown = [this, referenceList] { CB_ReferenceSourceDropDown(referenceList); };
    referenceList->closeUp = [this, referenceList] { CB_ReferenceSourceCloseUp(referenceList); };
    CB_ReferenceSource = referenceList;
    BTN_BrowserReference = MakeControl<QPushButton>(GBOX_CompareMode, "BTN_BrowserReference");
    BTN_BrowserReference->setText("...");
    BTN_BrowserReference->setFixedWidth(25);
    reference->addWidget(CB_ReferenceSource, 1);
    reference->addWidget(BTN_BrowserReference);
    mode->addLayout(reference);
    // Each entry names the member to fill, the object name and the caption.
    const std::pair<QCheckBox**, std::pair<const char*, const char*>> checks[] = {
        {&CB_PixelAnalysis, {"CB_PixelAnalysis", "Perform software pixel compare"}},
        {&CB_SnapErrors, {"CB_SnapErrors", "Snapshot failed frames"}},
        {&CB_HighlightErrors, {"CB_HighlightErrors", "Highlight failed pixels"}}};
    for (const auto& [box, text] : checks) {
        *box = MakeControl<QCheckBox>(GBOX_CompareMode, text.first);
        (*box)->setText(text.second);
        mode->addWidget(*box);
    }
    rows->addWidget(GBOX_CompareMode);

    GBOX_CompareMask = MakeControl<QGroupBox>(this, "GBOX_CompareMask");
    GBOX_CompareMask->setTitle(" Compare Mask ");
    auto* mask = new QGridLayout(GBOX_CompareMask);
    mask->setContentsMargins(6, 6, 6, 6);
    mask->setColumnStretch(0, 1);
    LB_ColorMask = MakeControl<QLabel>(GBOX_CompareMask, "LB_ColorMask");
    LB_ColorMask->setText("Mask preset:");
    CB_ColorMask = MakeControl<QComboBox>(GBOX_CompareMask, "CB_ColorMask", kTagColorMask);
    for (const char* item : kMaskPresetItems)
        CB_ColorMask->addItem(item);
    // Item 1 is the 8-bit preset, the same text the mask fields start with below.
    CB_ColorMask->setCurrentIndex(1);
    mask->addWidget(LB_ColorMask, 0, 0);
    mask->addWidget(CB_ColorMask, 0, 1);
    const char* const labelNames[] = {"LB_RMask", "LB_GMask", "LB_BMask"};
    const char* const labelTexts[] = {
        "Red mask (12 bits, Binary):", "Green mask (12 bits, Binary):", "Blue mask (12 bits, Binary):"};
    const char* const fieldNames[] = {"ED_RMask", "ED_GMask", "ED_BMask"};
    auto* keys = new MaskKeys(this);
    for (int i = 0; i < 3; ++i) {
        maskLabels_[i] = MakeControl<QLabel>(GBOX_CompareMask, labelNames[i]);
        maskLabels_[i]->setText(labelTexts[i]);
        // The labels and fields start disabled because only the custom item enables them.
        maskLabels_[i]->setEnabled(false);
        maskFields_[i] = MakeControl<QLineEdit>(GBOX_CompareMask, fieldNames[i]);
        maskFields_[i]->setText(MaskPresetText(1));
        maskFields_[i]->setEnabled(false);
        // Wide enough for twelve digits plus a 12-pixel margin.
        maskFields_[i]->setFixedWidth(maskFields_[i]->fontMetrics().horizontalAdvance("000000000000") + 12);
        // One filter object serves all three fields; it is owned by the tab.
        maskFields_[i]->installEventFilter(keys);
        mask->addWidget(maskLabels_[i], i + 1, 0);
        mask->addWidget(maskFields_[i], i + 1, 1);
    }
    rows->addWidget(GBOX_CompareMask);
    rows->addStretch(1);

    LB_CmpErrs = MakeControl<QLabel>(this, "LB_CmpErrs");
    LB_CmpErrs->setAlignment(Qt::AlignCenter);
    LB_CmpErrs->setWordWrap(true);
    // The label shows the Start verdict's reason in red.
    SetTextColor(LB_CmpErrs, clRed);
    rows->addWidget(LB_CmpErrs);
    auto* buttons = new QHBoxLayout;
    BTN_StartFrameCompare = MakeControl<QPushButton>(this, "BTN_StartFrameCompare");
    BTN_StartFrameCompare->setText("Start");
    BTN_StopFrameCompare = MakeControl<QPushButton>(this, "BTN_StopFrameCompare");
    BTN_StopFrameCompare->setText("Stop");
    // Stop stays disabled until a compare has been accepted.
    BTN_StopFrameCompare->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(BTN_StartFrameCompare);
    buttons->addWidget(BTN_StopFrameCompare);
    rows->addLayout(buttons);

    events.Add(RB_ComparePrevious, FormEvent::Click, Handler(this, &CompareTab::RB_CompareMode));
    events.Add(RB_CompareReference, FormEvent::Click, Handler(this, &CompareTab::RB_CompareMode));
    events.Add(CB_PixelAnalysis, FormEvent::Click, Handler(this, &CompareTab::CB_PixelAnalysisClick));
    events.Add(CB_ReferenceSource, FormEvent::Change, Handler(this, &CompareTab::CB_ReferenceSourceChange));
    events.Add(BTN_BrowserReference, FormEvent::Click, Handler(this, &CompareTab::BTN_BrowserReferenceClick));
    events.Add(CB_ColorMask, FormEvent::Change, Handler(this, &CompareTab::CB_ColorMaskChange));
    // All three fields share one handler, which uses the sender to know which field to recolour.
    for (QLineEdit* field : maskFields_)
        events.Add(field, FormEvent::Change, Handler(this, &CompareTab::ED_RMaskChange));
    events.Add(BTN_StartFrameCompare, FormEvent::Click, Handler(this, &CompareTab::BTN_StartFrameCompareClick));
    events.Add(BTN_StopFrameCompare, FormEvent::Click, Handler(this, &CompareTab::BTN_StopFrameCompareClick));
}

int CompareTab::ParseBinaryMask(const std::string& text)
{
    return console::ParseBinaryMask(text);
}

void CompareTab::RB_CompareMode(QObject*)
{
    UpdateCompareControls();
}

void CompareTab::CB_PixelAnalysisClick(QObject*)
{
    UpdateCompareControls();
}

void CompareTab::CB_ReferenceSourceChange(QObject*)
{
    UpdateCompareControls();
}

void CompareTab::CB_ReferenceSourceCloseUp(QObject*)
{
    UpdateCompareControls();
}

void CompareTab::CB_ReferenceSourceDropDown(QObject*)
{
    SetFieldColor(CB_ReferenceSource, clWindow);
}

// A zeroed key makes MaskKeys swallow the press.
void CompareTab::BinaryKeyFilter(QObject*, char16_t& key)
{
    if (!KeepBinaryKey(key))
        key = 0;
}

void CompareTab::ED_RMaskChange(QObject* sender)
{
    // A sender that is no line edit skips the recolouring, but the update still runs.
    if (auto* field = qobject_cast<QLineEdit*>(sender))
        ShowMaskValidity(field, forms_.preferences);
    UpdateCompareControls();
}

void CompareTab::CB_ColorMaskChange(QObject*)
{
    // An index out of range, such as -1 with nothing selected, falls back to the 6-bit preset.
    int item = CB_ColorMask->currentIndex();
    if (item < 0 || item > kCustomMaskItem) {
        item = 0;
        CB_ColorMask->setCurrentIndex(item);
    }
    const bool custom = item == kCustomMaskItem;
    for (int i = 0; i < 3; ++i) {
        maskLabels_[i]->setEnabled(custom);
        maskFields_[i]->setEnabled(custom);
    }
    // The custom item yields nullptr, so the fields keep whatever text is being edited.
    const char* preset = MaskPresetText(item);
    if (!preset)
        return;
    // Fields the preset changes show their state again, as if typed; the
    // controls' second pass through here then changes nothing.
    bool changed = false;
    for (QLineEdit* field : maskFields_) {
        // Only a differing text is rewritten, so the nested pass that setText sets off finds
        // nothing left to change.
        if (field->text() != QLatin1String(preset)) {
            field->setText(preset);
            ShowMaskValidity(field, forms_.preferences);
            changed = true;
        }
    }
    // UpdateCompareControls calls back into this method while no compare runs, so calling it only
    // on a change is what ends that loop.
    if (changed)
        UpdateCompareControls();
}

void CompareTab::RefreshReferenceList()
{
    QComboBox* list = CB_ReferenceSource;
    // Remembers the selected name; with no selection nothing is restored.
    const QString kept = list->currentIndex() >= 0 ? list->currentText() : QString();
    QStringList items;
    // Each name comes as "<name>" on its own CR LF line; empty lines are dropped.
    items = QString::fromStdString(engine_.GetSnapshotNames("<", ">")).split("\r\n", Qt::SkipEmptyParts);
    {
        // Signals stay blocked during the rebuild so the Change handler does not fire at each
        // step; one update follows instead.
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(items);
        // findText gives -1 when the kept name is no longer listed, which leaves nothing selected.
        list->setCurrentIndex(kept.isEmpty() ? -1 : list->findText(kept, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    UpdateCompareControls();
}

void CompareTab::BTN_BrowserReferenceClick(QObject*)
{
    Prompts* prompts = CurrentPrompts();
    // Nothing happens without a prompt service or a video form to load into.
    if (!prompts || !forms_.video)
        return;
    FileRequest request;
    request.title = "Open Reference";
    // Opens in the folder used last time, or the home folder the first time.
    request.folder = Autoconfig::ReadProgramString("LastRefImageDir", QDir::homePath().toStdString());
    request.filters = {
        {"JPEG", {"*.JPG"}},           {"Portable Pixel Map", {"*.PPM"}}, {"Portable Network Graphics", {"*.PNG"}},
        {"Windows bitmap", {"*.BMP"}}, {"RAW Data", {"*.RAW"}},           {"ASCII (for Debug)", {"*.ASC"}}};
    const std::optional<FileChoice> choice = prompts->ChooseOpenFile(request);
    if (!choice)
        return;
    // Stores the chosen file's folder for the next browse.
    Autoconfig::WriteProgramString("LastRefImageDir",
                                   QFileInfo(QString::fromStdString(choice->path)).absolutePath().toStdString());
    // The loader adds the snapshot and has the list refreshed, or shows why it could not.
    const std::string name = forms_.video->LoadImageFile(choice->path);
    if (name.empty())
        return;
    QComboBox* list = CB_ReferenceSource;
    // List items are wrapped in angle brackets, so the name is wrapped the same way. A name not
    // found leaves nothing selected.
    list->setCurrentIndex(
        list->findText(QString::fromStdString("<" + name + ">"), Qt::MatchExactly | Qt::MatchCaseSensitive));
    UpdateCompareControls();
}

void CompareTab::UpdateCompareControls()
{
    TPreferences* prefs = forms_.preferences;
    // The reference list shows the valid colour when an item is selected and the invalid colour
    // when none is.
    const bool referenceChosen = CB_ReferenceSource->currentIndex() >= 0;
    SetFieldColor(CB_ReferenceSource, !prefs            ? clWindow
                                      : referenceChosen ? prefs->GetValidColor()
                                                        : prefs->GetInvalidColor());
    const bool reference = RB_CompareReference->isChecked();
    // While comparing, every setting is locked and the preset is not reapplied.
    if (frameComparing_) {
        for (QWidget* w : std::initializer_list<QWidget*>{CB_ReferenceSource, BTN_BrowserReference, CB_PixelAnalysis,
                                                          CB_HighlightErrors, CB_SnapErrors})
            w->setEnabled(false);
        for (int i = 0; i < 3; ++i) {
            maskLabels_[i]->setEnabled(false);
            maskFields_[i]->setEnabled(false);
        }
    } else {
        BTN_BrowserReference->setEnabled(reference);
        CB_ReferenceSource->setEnabled(reference);
        CB_PixelAnalysis->setEnabled(reference);
        // Highlighting and snapshotting failed frames need reference mode with the pixel compare
        // checked.
        const bool pixel = reference && CB_PixelAnalysis->isChecked();
        CB_HighlightErrors->setEnabled(pixel);
        CB_SnapErrors->setEnabled(pixel);
        // Reapplies the mask preset, which also enables the fields for the custom item and
        // disables them for the others.
        CB_ColorMaskChange(nullptr);
    }

    CompareStartInputs in;
    in.comparing = frameComparing_;
    in.referenceMode = reference;
    in.referenceSelected = CB_ReferenceSource->currentIndex() >= 0;
    // The enabled test makes a checked box count as off in previous-frame mode.
    in.pixelCompare = CB_PixelAnalysis->isEnabled() && CB_PixelAnalysis->isChecked();
    const DeviceDescriptor* device = engine_.SelectedDevice();
    in.deviceSelected = device != nullptr;
    in.deviceType = device ? device->deviceType : 0;
    for (int i = 0; i < 3; ++i)
        in.masksValid[i] = IsValidMask(TextOf(maskFields_[i]));
    const ConsoleStatus* status = GetConsoleStatus();
    // With no status available, a signal is assumed.
    in.noSignal = status && status->Get(CONSOLE_STATE_NO_SIGNAL);
    const CompareStartVerdict verdict = JudgeCompareStart(in);
    BTN_StartFrameCompare->setEnabled(verdict.startEnabled);
    // An empty message leaves the label's current text.
    if (verdict.message)
        LB_CmpErrs->setText(QString::fromStdString(*verdict.message));

    // Stop is enabled only while comparing, when the mode buttons and preset list are locked.
    BTN_StopFrameCompare->setEnabled(frameComparing_);
    for (QWidget* w :
         std::initializer_list<QWidget*>{RB_CompareReference, RB_ComparePrevious, LB_ColorMask, CB_ColorMask})
        w->setEnabled(!frameComparing_);
}

void CompareTab::BTN_StartFrameCompareClick(QObject*)
{
    const bool reference = RB_CompareReference->isChecked();
    // Computed as in UpdateCompareControls, so the results form and the engine agree with the
    // tab's Start decision.
    const bool pixel = CB_PixelAnalysis->isEnabled() && CB_PixelAnalysis->isChecked();
    // The results form learns the modes before the engine starts reporting.
    if (TCompareErrors* results = forms_.compareErrors) {
        results->SetCompareToReference(reference);
        results->SetCompareToPrevious(RB_ComparePrevious->isChecked());
        results->SetPixelCompare(pixel);
    }
    // The CRC compare is always requested. Each mask goes in shifted, so "111111110000" arrives as
    // 0xFF00. The reference index is -1 when nothing is selected.
    frameComparing_ =
        engine_.StartCompare(true, reference, pixel, CB_HighlightErrors->isChecked(), CB_SnapErrors->isChecked(),
                             CB_ReferenceSource->currentIndex(), EngineComponentMask(TextOf(maskFields_[0])),
                             EngineComponentMask(TextOf(maskFields_[1])), EngineComponentMask(TextOf(maskFields_[2])));
    // A refusal has been explained by the engine.
    if (!frameComparing_)
        return;
    // The video form's mode buttons are enabled only for a pixel compare.
    if (forms_.video)
        forms_.video->SetModeButtonsEnabled(pixel);
    // This runs after frameComparing_ is set so that the settings lock.
    UpdateCompareControls();
    // The status moves from waiting to comparing.
    if (ConsoleStatus* status = GetConsoleStatus()) {
        status->Clear(CONSOLE_STATE_WAITING);
        status->Set(CONSOLE_STATE_COMPARING);
    }
    if (TCompareErrors* results = forms_.compareErrors) {
        // The counters start from nothing; the workers report from here on.
        results->Refresh();
        results->show();
        // Saving the counters waits until the compare stops; Stop enables it again.
        results->BTN_SaveCounters->setEnabled(false);
    }
}

void CompareTab::BTN_StopFrameCompareClick(QObject*)
{
    // The tab counts the compare as ended whatever the engine does with the request.
    engine_.StopCompare();
    frameComparing_ = false;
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

void CompareTab::OnCompareResults()
{
    // Each report from the engine refreshes the results form's counters.
    if (forms_.compareErrors)
        forms_.compareErrors->Refresh();
}

void CompareTab::OnCompareStopped()
{
    // The engine's report can arrive after the compare was ended here.
    if (CompareRuns())
        BTN_StopFrameCompareClick(nullptr);
}

}  // namespace trv::console
