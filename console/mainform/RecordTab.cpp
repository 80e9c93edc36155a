/*
 * Builds the record page and keeps its controls consistent. The folder and file-name fields colour
 * themselves and store a valid flag. UpdateRecordControls combines those flags with the tab's
 * recording state, the no-signal status and the engine to enable Record, Stop and Snapshot, and it
 * names why Record is off. Record packs the fields into a request that the session checks before
 * the engine starts; Stop clears the requested flags and then has the engine drain. Reports from
 * the video and audio workers set the confirmed flags, and a recording counts as running only
 * while every requested part is confirmed. The validation and enable handlers skip the refresh
 * when their sender is null, which lets UpdateRecordControls call the enable handlers without
 * recursing.
 */
#include "console/mainform/RecordTab.h"

#include <algorithm>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "console/forms/ClassColors.h"
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/mainform/ConsoleForms.h"
#include "console/mainform/RecordRules.h"
#include "console/mainform/RecordingEngine.h"
#include "console/preferences/TPreferences.h"
#include "console/settings/Autoconfig.h"
#include "console/video/TVideo.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/core/CoreNotify.h"
#include "engine/records/GrabState.h"

namespace trv::console {
namespace {

// An up-down control: the arrows of a spin box without its own text field;
// it shows its position in the edit it belongs to.
class UpDown final : public QSpinBox {
public:
    // Hiding the spin box's line edit leaves only its arrows, and the fixed 18-pixel width keeps
    // its grid column narrow.
    explicit UpDown(QWidget* parent) : QSpinBox(parent)
    {
        lineEdit()->hide();
        setFixedWidth(18);
    }
};

// Hands each typed character to a key handler, which may drop it.
class KeyPressFilter final : public QObject {
public:
    // Parented to the edit it watches, so Qt deletes it together with that edit.
    KeyPressFilter(QObject* parent, std::function<void(char16_t&)> handler)
        : QObject(parent), handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Editing keys (Delete, arrows) type no character.
            if (!text.isEmpty() && (text[0].isPrint() || text[0].unicode() < 27)) {
                // Only the first character of the key's text is offered, and control codes below
                // 27 (Backspace is 8) reach the handler along with printable characters.
                char16_t key = text[0].unicode();
                handler_(key);
                // Only a zeroed key swallows the event. Any other value leaves the event as it
                // was, so a handler can drop a character but not replace it.
                if (key == 0)
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(char16_t&)> handler_;
};

constexpr const char* kNameCharsHint = "The filename may not include \\, /, :, *, ?, \", <, >, |";

// Enabled and Visible as a control's own properties, whatever its parents show.
bool OwnEnabled(const QWidget* w)
{
    // Qt sets WA_ForceDisabled only through the widget's own setEnabled(false), whereas
    // isEnabled() also turns false when a parent is disabled.
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

bool OwnVisible(const QWidget* w)
{
    // isHidden() reflects the widget's own hide, whereas isVisible() would also be false while its
    // page is not shown.
    return !w->isHidden();
}

bool StateSet(int id)
{
    // Without a status object, every state counts as unset.
    ConsoleStatus* status = GetConsoleStatus();
    return status && status->Get(id);
}

}  // namespace

RecordTab::RecordTab(QWidget* parent, EventTable& events, RecordingEngine& engine, const ConsoleForms& forms,
                     std::function<void(const QString&)> statusNote)
    : QWidget(parent), engine_(engine), forms_(forms), statusNote_(std::move(statusNote))
{
    MakePage(this, "PNL_Main");
    auto label = [](QWidget* box, const char* name, const char* text) {
        auto* l = MakeControl<QLabel>(box, name);
        l->setText(text);
        return l;
    };
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    // Tags 10-17 keep the fields between runs, restored in this order.
    auto* av = MakeControl<QGroupBox>(this, "GBOX_AudioVideo");
    av->setTitle(" Audio / Video ");
    auto* avGrid = new QGridLayout(av);
    avGrid->setContentsMargins(6, 4, 6, 4);
    CB_EnableVideo = MakeControl<QCheckBox>(av, "CB_EnableVideo", 10);
    CB_EnableVideo->setText("Enable Video Capture");
    CB_EnableVideo->setChecked(true);
    CB_RecordRateSelect = MakeControl<QComboBox>(av, "CB_RecordRateSelect");
    // Placeholder texts until FillRecordRateList rebuilds the list with 15 divisors from the
    // source's real frame rate.
    CB_RecordRateSelect->addItems({"1/1 = 60.0 Hz", "1/2 = 30.0 Hz", "1/3 = 20.0 Hz", "1/4 = 15.0 Hz"});
    CB_RecordRateSelect->setCurrentIndex(0);
    CB_EnableAudio = MakeControl<QCheckBox>(av, "CB_EnableAudio", 11);
    CB_EnableAudio->setText("Enable Audio Capture");
    // Starts disabled; OnAudioStatusChanged enables the box once the audio source reports that it
    // is open.
    CB_EnableAudio->setEnabled(false);
    LBL_SaveToFolder = label(av, "LBL_SaveToFolder", "Save files to folder:");
    ED_BatchSaveFolder = MakeControl<QLineEdit>(av, "ED_BatchSaveFolder", 12);
    ED_BatchSaveFolder->setText("~/MySaves/");
    BTN_BrowserBatchSaveFolder = MakeControl<QPushButton>(av, "BTN_BrowserBatchSaveFolder");
    BTN_BrowserBatchSaveFolder->setText("...");
    BTN_BrowserBatchSaveFolder->setFixedWidth(24);
    avGrid->addWidget(CB_EnableVideo, 0, 0);
    avGrid->addWidget(CB_RecordRateSelect, 0, 1, 1, 2);
    avGrid->addWidget(CB_EnableAudio, 1, 0, 1, 3);
    avGrid->addWidget(LBL_SaveToFolder, 2, 0, 1, 3);
    avGrid->addWidget(ED_BatchSaveFolder, 3, 0, 1, 2);
    avGrid->addWidget(BTN_BrowserBatchSaveFolder, 3, 2);
    rows->addWidget(av);

    GBOX_Video = MakeControl<QGroupBox>(this, "GBOX_Video");
    GBOX_Video->setTitle(" Video Recording ");
    auto* vGrid = new QGridLayout(GBOX_Video);
    vGrid->setContentsMargins(6, 4, 6, 4);
    LB_SaveFormat = label(GBOX_Video, "LB_SaveFormat", "Frame format");
    CB_SaveFormat = MakeControl<QComboBox>(GBOX_Video, "CB_SaveFormat");
    // FillSaveFormatList later replaces these items with the list for the incoming colour space
    // and depth, and it sets the tag to minus that list's kind.
    for (const SaveFormatItem& item : SaveFormatList(1))
        CB_SaveFormat->addItem(QString::fromStdString(item.text));
    CB_SaveFormat->setCurrentIndex(0);
    LB_BatchFileName = label(GBOX_Video, "LB_BatchFileName", "File name");
    ED_BatchSaveFile = MakeControl<QLineEdit>(GBOX_Video, "ED_BatchSaveFile", 13);
    // The default name carries the '#' because ED_BatchSaveFileChange validates this field with
    // the frame number required.
    ED_BatchSaveFile->setText("Frame_#");
    ED_BatchSaveFile->setToolTip("# - will be replaced by frame number");
    CB_FrameLimit = MakeControl<QCheckBox>(GBOX_Video, "CB_FrameLimit", 14);
    CB_FrameLimit->setText("Limit # of recorded frames");
    ED_FrameLimit = MakeControl<QLineEdit>(GBOX_Video, "ED_FrameLimit", 15);
    ED_FrameLimit->setText("60");
    ED_FrameLimit->setFixedWidth(56);
    ED_FrameLimit->setEnabled(false);
    // Start reads the limit from the up-down, not from the edit; its range 1 to 32000 also clamps
    // values typed into ED_FrameLimit.
    UD_FrameLimit = MakeControl<UpDown>(GBOX_Video, "UD_FrameLimit");
    UD_FrameLimit->setRange(1, 32000);
    UD_FrameLimit->setValue(60);
    UD_FrameLimit->setEnabled(false);
    vGrid->addWidget(LB_SaveFormat, 0, 0);
    vGrid->addWidget(CB_SaveFormat, 0, 1, 1, 3);
    vGrid->addWidget(LB_BatchFileName, 1, 0);
    vGrid->addWidget(ED_BatchSaveFile, 1, 1, 1, 3);
    vGrid->addWidget(CB_FrameLimit, 2, 0, 1, 2);
    vGrid->addWidget(ED_FrameLimit, 2, 2);
    vGrid->addWidget(UD_FrameLimit, 2, 3);
    vGrid->setColumnStretch(1, 1);
    rows->addWidget(GBOX_Video);

    GBOX_Audio = MakeControl<QGroupBox>(this, "GBOX_Audio");
    GBOX_Audio->setTitle(" Audio Recording ");
    auto* aGrid = new QGridLayout(GBOX_Audio);
    aGrid->setContentsMargins(6, 4, 6, 4);
    LB_SaveAudioAs = label(GBOX_Audio, "LB_SaveAudioAs", "Audio format");
    CB_SaveAudioAs = MakeControl<QComboBox>(GBOX_Audio, "CB_SaveAudioAs", 16);
    CB_SaveAudioAs->addItems({"Multichannel Wav, 16bits.", "RAW Data"});
    CB_SaveAudioAs->setCurrentIndex(0);
    LB_AudioFile = label(GBOX_Audio, "LB_AudioFile", "File name");
    ED_AudioFile = MakeControl<QLineEdit>(GBOX_Audio, "ED_AudioFile", 17);
    ED_AudioFile->setText("Audio");
    ED_AudioFile->setToolTip("Audio file name");
    aGrid->addWidget(LB_SaveAudioAs, 0, 0);
    aGrid->addWidget(CB_SaveAudioAs, 0, 1);
    aGrid->addWidget(LB_AudioFile, 1, 0);
    aGrid->addWidget(ED_AudioFile, 1, 1);
    aGrid->setColumnStretch(1, 1);
    // Hidden until the audio worker reports an open source, and hidden again if opening fails.
    GBOX_Audio->setVisible(false);
    rows->addWidget(GBOX_Audio);
    rows->addStretch(1);

    auto* buffer = MakeControl<QGroupBox>(this, "GBOX_BufferState");
    buffer->setTitle(" On-board frame buffer use ");
    auto* gauge = new QHBoxLayout(buffer);
    CB_BufferState = MakeControl<QProgressBar>(buffer, "CB_BufferState");
    CB_BufferState->setTextVisible(false);
    // A range of 0 to 1 at value 0 shows an empty bar until ShowBufferUse sets the real capacity.
    CB_BufferState->setRange(0, 1);
    CB_BufferState->setValue(0);
    LB_BufferState = MakeControl<QLabel>(buffer, "LB_BufferState");
    LB_BufferState->setText("0%");
    LB_BufferState->setMinimumWidth(32);
    gauge->addWidget(CB_BufferState, 1);
    gauge->addWidget(LB_BufferState);
    rows->addWidget(buffer);
    LB_RecordErrs = MakeControl<QLabel>(this, "LB_RecordErrs");
    LB_RecordErrs->setAlignment(Qt::AlignCenter);
    LB_RecordErrs->setWordWrap(true);
    SetTextColor(LB_RecordErrs, clRed);
    rows->addWidget(LB_RecordErrs);

    auto* buttons = new QHBoxLayout;
    BTN_RecStart = MakeControl<QPushButton>(this, "BTN_RecStart");
    BTN_RecStart->setText("Record");
    BTN_RecStop = MakeControl<QPushButton>(this, "BTN_RecStop");
    BTN_RecStop->setText("Stop");
    BTN_RecStop->setEnabled(false);
    BTN_Single = MakeControl<QPushButton>(this, "BTN_Single");
    BTN_Single->setText("Snapshot");
    buttons->addWidget(BTN_RecStart);
    buttons->addWidget(BTN_RecStop);
    buttons->addStretch(1);
    buttons->addWidget(BTN_Single);
    rows->addLayout(buttons);

    // The up-down shows its position in the edit it belongs to.
    connect(UD_FrameLimit, &QSpinBox::valueChanged, this,
            [this](int value) { ED_FrameLimit->setText(QString::number(value)); });
    // The filter passes typed characters through ED_FrameLimitKeyPress, which drops everything but
    // digits and control codes.
    ED_FrameLimit->installEventFilter(
        new KeyPressFilter(ED_FrameLimit, [this](char16_t& key) { ED_FrameLimitKeyPress(ED_FrameLimit, key); }));

    // Each handler is registered in the window's event table under its control and the kind of
    // event.
    events.Add(ED_BatchSaveFolder, FormEvent::Change, Handler(this, &RecordTab::ED_BatchSaveFolderChange));
    events.Add(ED_BatchSaveFile, FormEvent::Change, Handler(this, &RecordTab::ED_BatchSaveFileChange));
    events.Add(ED_AudioFile, FormEvent::Change, Handler(this, &RecordTab::ED_AudioFileChange));
    events.Add(BTN_BrowserBatchSaveFolder, FormEvent::Click,
               Handler(this, &RecordTab::BTN_BrowserBatchSaveFolderClick));
    events.Add(CB_EnableVideo, FormEvent::Click, Handler(this, &RecordTab::CB_EnableVideoClick));
    events.Add(CB_EnableAudio, FormEvent::Click, Handler(this, &RecordTab::CB_EnableAudioClick));
    events.Add(CB_SaveFormat, FormEvent::Change, Handler(this, &RecordTab::CB_SaveFormatChange));
    events.Add(CB_FrameLimit, FormEvent::Click, Handler(this, &RecordTab::CB_FrameLimitClick));
    events.Add(ED_FrameLimit, FormEvent::Change, Handler(this, &RecordTab::ED_FrameLimitChange));
    events.Add(BTN_RecStart, FormEvent::Click, Handler(this, &RecordTab::BTN_RecStartClick));
    events.Add(BTN_RecStop, FormEvent::Click, Handler(this, &RecordTab::BTN_RecStopClick));
    events.Add(BTN_Single, FormEvent::Click, Handler(this, &RecordTab::BTN_SingleClick));
}

// These four members forward to the rules in RecordRules, which need no window.
int RecordTab::FindFormatItem(int formatCode, int listTag)
{
    return console::FindFormatItem(formatCode, listTag);
}

int RecordTab::FormatCodeOfItem(int item, int listTag)
{
    return console::FormatCodeOfItem(item, listTag);
}

std::string RecordTab::VideoExtensionOfItem(int item, int listTag)
{
    return console::VideoExtensionOfItem(item, listTag);
}

std::string RecordTab::AudioExtensionOfItem(int item)
{
    return console::AudioExtensionOfItem(item);
}

namespace {

// Shows a field's validity: its colour, and the hint only while it is invalid.
void ShowValidity(QWidget* field, const TPreferences* preferences, bool valid, const std::string& hint)
{
    // Without preferences the field falls back to the plain window colour, the same colour a
    // disabled part uses.
    const TColor color =
        preferences ? (valid ? preferences->GetValidColor() : preferences->GetInvalidColor()) : clWindow;
    SetFieldColor(field, color);
    // An empty tooltip removes the hint once the field becomes valid.
    field->setToolTip(valid ? QString() : QString::fromStdString(hint));
}

}  // namespace

void RecordTab::ED_BatchSaveFolderChange(QObject* sender)
{
    // CheckFolder reports whether the folder is usable and whether it uses the multiple-folder
    // form. The hint is chosen by that form, but ShowValidity shows it only while the folder is
    // invalid.
    const RecordFolderCheck check = RecordSession::CheckFolder(ED_BatchSaveFolder->text().toStdString());
    const std::string hint = check.multiple ? "Please, see documentation about 'Using multiple record folders'."
                                            : "The folder does not exist";
    LBL_SaveToFolder->setText(check.multiple && check.valid ? "Save files to folder: (Multiple record folders mode)"
                                                            : "Save files to folder:");
    // The flag feeds UpdateRecordControls. Here the refresh runs only when an edit with a sender
    // triggered the check.
    folderValid_ = check.valid;
    ShowValidity(ED_BatchSaveFolder, forms_.preferences, check.valid, hint);
    if (sender)
        UpdateRecordControls();
}

namespace {

// Validates a file-name field; true when the name is valid.
bool CheckNameField(QLineEdit* field, const TPreferences* preferences, bool needsFrameNumber)
{
    // "Frame_#" passes for video and "Frame_1" fails with the '#' hint. "a/b" fails with the
    // character hint in either field.
    const std::string hint = FileNameHint(field->text().toStdString(), needsFrameNumber);
    ShowValidity(field, preferences, hint.empty(), hint);
    return hint.empty();
}

}  // namespace

void RecordTab::ED_BatchSaveFileChange(QObject* sender)
{
    videoNameValid_ = CheckNameField(ED_BatchSaveFile, forms_.preferences, true);
    if (sender)
        UpdateRecordControls();
}

void RecordTab::ED_AudioFileChange(QObject* sender)
{
    audioNameValid_ = CheckNameField(ED_AudioFile, forms_.preferences, false);
    if (sender)
        UpdateRecordControls();
}

void RecordTab::CB_EnableVideoClick(QObject* sender)
{
    const bool on = CB_EnableVideo->isChecked();
    // Turning video on re-checks the name with a null sender, so no refresh follows. Turning it
    // off returns the field to the window colour and removes its hint, so an unused bad name shows
    // nothing.
    if (on) {
        ED_BatchSaveFileChange(nullptr);
    } else {
        SetFieldColor(ED_BatchSaveFile, clWindow);
        ED_BatchSaveFile->setToolTip(QString());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{LB_BatchFileName, ED_BatchSaveFile, CB_SaveFormat, LB_SaveFormat,
                                                      CB_RecordRateSelect})
        w->setEnabled(on);
    // The operator's click changes what Record may do.
    if (sender)
        UpdateRecordControls();
}

void RecordTab::CB_EnableAudioClick(QObject* sender)
{
    // Audio counts as on only when it is ticked, enabled on its own and its group is shown. A
    // hidden group, meaning no audio source, disables the fields even if the box stays ticked.
    const bool on = CB_EnableAudio->isChecked() && OwnEnabled(CB_EnableAudio) && OwnVisible(GBOX_Audio);
    if (on) {
        ED_AudioFileChange(nullptr);
    } else {
        SetFieldColor(ED_AudioFile, clWindow);
        ED_AudioFile->setToolTip(QString());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{LB_SaveAudioAs, CB_SaveAudioAs, LB_AudioFile, ED_AudioFile})
        w->setEnabled(on);
    if (sender)
        UpdateRecordControls();
}

void RecordTab::CB_FrameLimitClick(QObject*)
{
    // The edit and the up-down follow the checkbox. Start ignores the limit whenever the box is
    // unticked.
    ED_FrameLimit->setEnabled(CB_FrameLimit->isChecked());
    UD_FrameLimit->setEnabled(CB_FrameLimit->isChecked());
}

void RecordTab::ED_FrameLimitKeyPress(QObject*, char16_t& key)
{
    // Codes below 27, such as Backspace or Ctrl+A, pass. Any printable character other than a
    // digit, including '-', becomes 0 and is dropped.
    if (key >= 27 && (key < u'0' || key > u'9'))
        key = 0;
}

void RecordTab::ED_FrameLimitChange(QObject*)
{
    const QString text = ED_FrameLimit->text();
    bool ok = false;
    // Text that arrives without typing, such as pasted text, is still checked here. "99999999999"
    // overflows toInt and fails like "abc".
    const int value = text.toInt(&ok);
    if (ok) {
        // The up-down keeps its range; the typed text stays as it is.
        const QSignalBlocker quiet(UD_FrameLimit);
        UD_FrameLimit->setValue(value);
        return;
    }
    // Deleting every digit leaves the field empty with no error.
    if (text.isEmpty())
        return;
    // Clearing the text fires this handler again with empty text, which returns at once.
    ED_FrameLimit->setText(QString());
    ShowError("'" + text.toStdString() + "' is not a valid integer value");
}

void RecordTab::BTN_BrowserBatchSaveFolderClick(QObject*)
{
    std::optional<std::string> folder = CurrentPrompts()->ChooseFolder("Choose directory", "");
    // A cancelled dialog leaves the folder as it was.
    if (!folder)
        return;
    ED_BatchSaveFolder->setText(QString::fromStdString(*folder));
    // Passing the edit as sender makes the check also refresh the record controls.
    ED_BatchSaveFolderChange(ED_BatchSaveFolder);
}

void RecordTab::CB_SaveFormatChange(QObject*)
{
    UpdateRecordControls();
}

void RecordTab::FillSaveFormatList(int bitsPerPixel)
{
    QComboBox* list = CB_SaveFormat;
    // The current item's format code is read before the list is replaced, and the closest
    // equivalent in the new list is selected afterwards.
    const int previous = FormatCodeOfItem(list->currentIndex(), TagOf(list));
    const int kind = SaveFormatKind(engine_.ColorSpace(), bitsPerPixel);
    // Kind 0 (an unknown colour space) keeps the current items but still runs the reselection
    // below.
    if (kind != 0) {
        list->clear();
        for (const SaveFormatItem& item : SaveFormatList(kind))
            list->addItem(QString::fromStdString(item.text));
        SetTag(list, -kind);
    }
    // Moving from RGB 24 bits (tag -1) to YCbCr 4:2:2 at 32 bits (tag -4) looks for a format
    // equivalent to the old code. A result of -1 leaves no selection, which blocks Record while
    // video is on.
    list->setCurrentIndex(FindFormatItem(previous, TagOf(list)));
    UpdateRecordControls();
}

void RecordTab::FillRecordRateList()
{
    QComboBox* list = CB_RecordRateSelect;
    const double rate = engine_.SourceFrameRate();
    // The index carries over because the rebuilt list always has 15 entries, so a divisor chosen
    // among the four placeholders stays the same.
    const int previous = list->currentIndex();
    list->clear();
    for (int d = 1; d <= 15; ++d)
        list->addItem(QString::fromStdString(RecordRateText(d, rate)));
    list->setCurrentIndex(previous);
}

void RecordTab::ShowBufferUse(int32_t fill, int32_t capacity)
{
    // A bar without a maximum would run its busy animation; an empty gauge shows nothing.
    CB_BufferState->setMaximum(std::max(capacity, 1));
    CB_BufferState->setValue(std::clamp(fill, 0, std::max(capacity, 1)));
    // The 64-bit product cannot overflow for any 32-bit fill; 3 of 8 frames shows 37%. A fill
    // above capacity fills the bar, but the text shows more than 100%.
    int percent = capacity > 0 ? static_cast<int>(static_cast<int64_t>(fill) * 100 / capacity) : 0;
    LB_BufferState->setText(QString("%1%").arg(percent));
}

bool RecordTab::IsRecording() const
{
    // With video confirmed and audio off the tab is recording. With video confirmed but requested
    // audio not yet confirmed it is not.
    return (recording_.videoRequested || recording_.audioRequested) &&
           recording_.videoRequested == recording_.videoConfirmed &&
           recording_.audioRequested == recording_.audioConfirmed;
}

void RecordTab::UpdateRecordControls()
{
    const bool notRecording = !IsRecording();
    const bool audioVisible = OwnVisible(GBOX_Audio);
    const bool audioChecked = CB_EnableAudio->isChecked() && audioVisible;
    const bool videoChecked = CB_EnableVideo->isChecked();
    // Both ready flags are true for a part that is off, so only the enabled parts need a valid
    // folder, a valid name and a selected format.
    const bool audioReady = !CB_EnableAudio->isChecked() || !audioVisible ||
                            (folderValid_ && audioNameValid_ && CB_SaveAudioAs->currentIndex() >= 0);
    const bool videoReady = !videoChecked || (folderValid_ && videoNameValid_ && CB_SaveFormat->currentIndex() >= 0);
    const bool noSignal = StateSet(CONSOLE_STATE_NO_SIGNAL);
    const bool engineRecording = engine_.IsRecording();

    // Record also requires that neither this tab nor the engine is recording, that a signal is
    // present and that at least one part is on.
    const bool start =
        audioReady && videoReady && notRecording && !noSignal && (audioChecked || videoChecked) && !engineRecording;
    BTN_RecStart->setEnabled(start);
    // Snapshot needs none of the fields, only an idle tab, a signal and a selected input, and the
    // video window's snapshot follows the same state.
    const bool single = notRecording && !noSignal && !engineRecording && engine_.InputSelected();
    BTN_Single->setEnabled(single);
    if (forms_.video)
        forms_.video->SetSnapshotEnabled(single);

    QString reason;
    // The reasons are tried in order and only the first that holds is shown. If none matches, as
    // while a recording runs, the label is cleared.
    if (!start) {
        if (!audioChecked && !videoChecked)
            reason = "Nothing to record.";
        else if (engine_.Stopping())
            reason = "Saving buffered data ...";
        else if (noSignal)
            reason = "No Signal: Cannot record.";
        else if (!folderValid_)
            reason = "Invalid save folder: Cannot record.";
        else if (!videoNameValid_)
            reason = "Invalid video file-name: Cannot record.";
        else if (CB_SaveAudioAs->currentIndex() < 0)
            reason = "No audio save format selected: Cannot record.";
        else if (CB_SaveFormat->currentIndex() < 0)
            reason = "No video save format selected: Cannot record.";
        else if (audioChecked && !audioNameValid_)
            reason = "Invalid audio file-name: Cannot record.";
    }
    LB_RecordErrs->setText(reason);

    // A recording this window started can be stopped as long as the engine
    // records it, also while one worker has not (yet) confirmed its part.
    BTN_RecStop->setEnabled((recording_.videoRequested || recording_.audioRequested) && engineRecording);

    // Each enable handler runs with a null sender, so it recomputes its fields' enabled state
    // without calling back here.
    CB_EnableVideo->setEnabled(notRecording);
    CB_EnableVideoClick(nullptr);
    CB_EnableAudio->setEnabled(notRecording && audioVisible);
    CB_EnableAudioClick(nullptr);

    // The shared status follows this tab's view of the recording, which needs the worker
    // confirmations, rather than the engine's.
    if (ConsoleStatus* status = GetConsoleStatus()) {
        if (notRecording)
            status->Clear(CONSOLE_STATE_RECORDING);
        else
            status->Set(CONSOLE_STATE_RECORDING);
    }
}

void RecordTab::BTN_RecStartClick(QObject*)
{
    if (engine_.IsRecording()) {
        ShowError("Already recording");
        return;
    }
    // The tag and index are read together so that the format code and the extension come from the
    // same list.
    const int listTag = TagOf(CB_SaveFormat);
    const int formatItem = CB_SaveFormat->currentIndex();
    RecordRequest request;
    request.video = CB_EnableVideo->isChecked();
    request.audio = CB_EnableAudio->isChecked() && OwnVisible(GBOX_Audio);
    request.folder = ED_BatchSaveFolder->text().toStdString();
    request.videoName = ED_BatchSaveFile->text().toStdString();
    request.videoExtension = VideoExtensionOfItem(formatItem, listTag);
    request.audioName = ED_AudioFile->text().toStdString();
    request.audioExtension = AudioExtensionOfItem(CB_SaveAudioAs->currentIndex());

    // Prepare checks the request and produces the folder, the file-name parts the engine needs and
    // the audio file. Any error stops the start before any flag or engine state changes.
    const RecordPlan plan = recordSession_.Prepare(request);
    if (plan.error != RecordError::None) {
        ShowError(std::string(RecordErrorText(plan.error)));
        return;
    }
    // The question is skipped while the program setting HideOverwriteRec is non-zero. Ignore
    // continues and stores 1, so the question is not asked again.
    if (plan.mayOverwrite && Autoconfig::ReadProgramInteger("HideOverwriteRec", 0) == 0) {
        const YesNoIgnore answer = CurrentPrompts()->AskYesNoIgnore(
            PromptIcon::Question,
            "Existing files will be overwriten.\r\nDo you wish to continue? (Click ignore to hide this permanently)");
        if (answer == YesNoIgnore::No)
            return;
        if (answer == YesNoIgnore::Ignore)
            Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    }
    // -1 means no limit, and a limit applies only while video is on.
    const int frameLimit = request.video && CB_FrameLimit->isChecked() ? UD_FrameLimit->value() : -1;

    // The requests are set before the engine starts, so IsRecording can turn true as soon as the
    // workers confirm.
    recording_.videoRequested = request.video;
    recording_.audioRequested = request.audio;
    recordFolder_ = plan.folder;
    // The rate index is the divisor minus one, so index 1 records every second frame.
    engine_.StartRecording(request.video, FormatCodeOfItem(formatItem, listTag), CB_RecordRateSelect->currentIndex(),
                           frameLimit, plan.prefix, plan.suffix, request.audio, plan.audioFile);
    UpdateRecordControls();
}

void RecordTab::BTN_RecStopClick(QObject*)
{
    // The engine's stop serves the GUI while it drains; a worker report that
    // arrives then calls this again, and the running stop finishes the job.
    if (recordStopRunning_ || !engine_.IsRecording())
        return;
    // The guard raises recordStopRunning_ for this scope and lowers it on any exit, including an
    // exception thrown from StopRecording.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    };
    {
        Running running(recordStopRunning_);
        // Clearing the requests first makes IsRecording false, so the refresh disables Stop and
        // clears the recording status before the drain starts.
        recording_.videoRequested = false;
        recording_.audioRequested = false;
        UpdateRecordControls();
        LB_RecordErrs->setText("Saving buffered data ...");
        engine_.StopRecording();
    }
    // The refresh after the engine returns recomputes the buttons and the reason from the stopped
    // state.
    UpdateRecordControls();
    // With auto-browse on, the record folder is opened, and a failure only adds a note to the
    // status bar.
    if (forms_.preferences && forms_.preferences->GetAutoBrowse() && !CurrentPrompts()->OpenFolder(recordFolder_))
        statusNote_("Cannot show the folder " + QString::fromStdString(recordFolder_));
}

void RecordTab::BTN_SingleClick(QObject*)
{
    engine_.RequestSnapshot();
}

void RecordTab::OnDrainingChanged(uint64_t changed, uint64_t state)
{
    // After Stop the store may still halt on frames that are not recorded;
    // the tab keeps saying that it saves.
    if ((changed & GRAB_STATE_DRAINING) && (state & GRAB_STATE_DRAINING) && recording_.videoConfirmed &&
        !engine_.Stopping())
        LB_RecordErrs->setText("Record stopped, retrieving buffered frames");
}

// Only a change of the recording bit matters. Its rise confirms video; its fall runs the stop and
// then clears the confirmation, and a non-empty stop reason posts the grab-info notice.
void RecordTab::OnRecordingStateChanged(uint64_t changed, uint64_t state)
{
    if (!(changed & GRAB_STATE_RECORDING))
        return;
    if (state & GRAB_STATE_RECORDING) {
        recording_.videoConfirmed = true;
        UpdateRecordControls();
        return;
    }
    // When the operator's own Stop caused the fall, this call returns at once, because either the
    // stop is still running or the engine no longer records.
    BTN_RecStopClick(nullptr);
    recording_.videoConfirmed = false;
    if (!engine_.StopReason().empty())
        engine_.PostAppMessage(WM_CORE_NOTIFY, CORE_NOTIFY_GRAB_INFO, 0);
}

void RecordTab::CheckEndOfCapture(uint64_t state)
{
    // The capture has ended only when the state is neither recording nor live.
    if (state & (GRAB_STATE_RECORDING | GRAB_STATE_LIVE))
        return;
    if (IsRecording()) {
        BTN_RecStopClick(nullptr);
        if (!engine_.StopReason().empty())
            engine_.PostAppMessage(WM_CORE_NOTIFY, CORE_NOTIFY_GRAB_INFO, 0);
    }
    // The video confirmation is cleared even when no recording was running, so the next start
    // needs a fresh confirmation.
    recording_.videoConfirmed = false;
}

void RecordTab::OnAudioStatusChanged(void* data, const std::string&, uint64_t changed, uint64_t state)
{
    // data is the tab this callback was registered for, and the string argument is not read.
    auto* self = static_cast<RecordTab*>(data);
    // A failed open hides the audio group and disables its checkbox; a later open of the source
    // shows and enables them again.
    if ((changed & GRAB_STATE_OPEN_FAILED) && (state & GRAB_STATE_OPEN_FAILED)) {
        self->GBOX_Audio->setVisible(false);
        self->CB_EnableAudio->setEnabled(false);
    }
    if (changed & GRAB_STATE_SOURCE_OPEN) {
        const bool open = (state & GRAB_STATE_SOURCE_OPEN) != 0;
        self->GBOX_Audio->setVisible(open);
        self->CB_EnableAudio->setEnabled(open);
    }
    // Each edge of the recording bit sets or clears the audio confirmation that IsRecording
    // compares.
    if (changed & GRAB_STATE_RECORDING)
        self->recording_.audioConfirmed = (state & GRAB_STATE_RECORDING) != 0;
    if (changed & (GRAB_STATE_RECORDING | GRAB_STATE_LIVE))
        self->UpdateRecordControls();
    // A file the audio worker could not create or write ends the whole
    // recording, also when the fall of its bits cleared the confirmation.
    const bool audioFileFailed = self->recording_.audioRequested && !self->engine_.AudioStopReason().empty();
    // A recording with video confirmed but audio requested and never confirmed does not count as
    // running. The audio stop reason still makes it stop and post the audio-failed notice.
    if (!(state & (GRAB_STATE_RECORDING | GRAB_STATE_LIVE)) && (self->IsRecording() || audioFileFailed)) {
        self->BTN_RecStopClick(nullptr);
        self->engine_.PostAppMessage(WM_CORE_NOTIFY, CORE_NOTIFY_AUDIO_FAILED, 0);
    }
}

}  // namespace trv::console
