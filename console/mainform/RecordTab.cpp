// The record tab (page PNL_Main): recording frames to numbered image files and
// audio to one file, single snapshots, and the on-board frame buffer gauge.
// The engine records, and its record session names the files and folders;
// this tab checks what the operator typed, asks before files may be
// overwritten, and follows the grab and audio workers' reports.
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
#include "console/mainform/RecordRules.h"
#include "console/mainform/TConsoleMainForm.h"
#include "console/preferences/TPreferences.h"
#include "console/settings/Autoconfig.h"
#include "console/video/TVideo.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/core/CoreNotify.h"
#include "engine/grab/GrabThread.h"
#include "engine/records/FrameDescriptor.h"
#include "engine/save/SaverThread.h"
#include "engine/trvcore/TRVCore.h"

namespace trv::console {
namespace {

// An up-down control: the arrows of a spin box without its own text field;
// it shows its position in the edit it belongs to.
class UpDown final : public QSpinBox {
public:
    explicit UpDown(QWidget* parent) : QSpinBox(parent)
    {
        lineEdit()->hide();
        setFixedWidth(18);
    }
};

// Hands each typed character to a key handler, which may drop it.
class KeyPressFilter final : public QObject {
public:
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
                char16_t key = text[0].unicode();
                handler_(key);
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

void SetFieldColor(QWidget* field, TColor color)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, ToQColor(color));
    field->setPalette(palette);
}

// Enabled and Visible as a control's own properties, whatever its parents show.
bool OwnEnabled(const QWidget* w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

bool OwnVisible(const QWidget* w)
{
    return !w->isHidden();
}

bool StateSet(int id)
{
    ConsoleStatus* status = GetConsoleStatus();
    return status && status->Get(id);
}

}  // namespace

struct TConsoleMainForm::RecordControls {
    QCheckBox* CB_EnableVideo = nullptr;
    QComboBox* CB_RecordRateSelect = nullptr;
    QCheckBox* CB_EnableAudio = nullptr;
    QLabel* LBL_SaveToFolder = nullptr;
    QLineEdit* ED_BatchSaveFolder = nullptr;
    QPushButton* BTN_BrowserBatchSaveFolder = nullptr;
    QGroupBox* GBOX_Video = nullptr;
    QLabel* LB_SaveFormat = nullptr;
    QComboBox* CB_SaveFormat = nullptr;
    QLabel* LB_BatchFileName = nullptr;
    QLineEdit* ED_BatchSaveFile = nullptr;
    QCheckBox* CB_FrameLimit = nullptr;
    QLineEdit* ED_FrameLimit = nullptr;
    QSpinBox* UD_FrameLimit = nullptr;
    QGroupBox* GBOX_Audio = nullptr;
    QLabel* LB_SaveAudioAs = nullptr;
    QComboBox* CB_SaveAudioAs = nullptr;
    QLabel* LB_AudioFile = nullptr;
    QLineEdit* ED_AudioFile = nullptr;
    QPushButton* BTN_RecStart = nullptr;
    QPushButton* BTN_RecStop = nullptr;
    QPushButton* BTN_Single = nullptr;
};

void TConsoleMainForm::BuildRecordPage(QWidget* page)
{
    recordControls = std::make_shared<RecordControls>();
    RecordControls& c = *recordControls;
    auto label = [](QWidget* parent, const char* name, const char* text) {
        auto* l = MakeControl<QLabel>(parent, name);
        l->setText(text);
        return l;
    };
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    // Tags 10-17 keep the fields between runs, restored in this order.
    auto* av = MakeControl<QGroupBox>(page, "GBOX_AudioVideo");
    av->setTitle(" Audio / Video ");
    auto* avGrid = new QGridLayout(av);
    avGrid->setContentsMargins(6, 4, 6, 4);
    c.CB_EnableVideo = MakeControl<QCheckBox>(av, "CB_EnableVideo", 10);
    c.CB_EnableVideo->setText("Enable Video Capture");
    c.CB_EnableVideo->setChecked(true);
    c.CB_RecordRateSelect = MakeControl<QComboBox>(av, "CB_RecordRateSelect");
    c.CB_RecordRateSelect->addItems({"1/1 = 60.0 Hz", "1/2 = 30.0 Hz", "1/3 = 20.0 Hz", "1/4 = 15.0 Hz"});
    c.CB_RecordRateSelect->setCurrentIndex(0);
    c.CB_EnableAudio = MakeControl<QCheckBox>(av, "CB_EnableAudio", 11);
    c.CB_EnableAudio->setText("Enable Audio Capture");
    c.CB_EnableAudio->setEnabled(false);
    c.LBL_SaveToFolder = label(av, "LBL_SaveToFolder", "Save files to folder:");
    c.ED_BatchSaveFolder = MakeControl<QLineEdit>(av, "ED_BatchSaveFolder", 12);
    c.ED_BatchSaveFolder->setText("~/MySaves/");
    c.BTN_BrowserBatchSaveFolder = MakeControl<QPushButton>(av, "BTN_BrowserBatchSaveFolder");
    c.BTN_BrowserBatchSaveFolder->setText("...");
    c.BTN_BrowserBatchSaveFolder->setFixedWidth(24);
    avGrid->addWidget(c.CB_EnableVideo, 0, 0);
    avGrid->addWidget(c.CB_RecordRateSelect, 0, 1, 1, 2);
    avGrid->addWidget(c.CB_EnableAudio, 1, 0, 1, 3);
    avGrid->addWidget(c.LBL_SaveToFolder, 2, 0, 1, 3);
    avGrid->addWidget(c.ED_BatchSaveFolder, 3, 0, 1, 2);
    avGrid->addWidget(c.BTN_BrowserBatchSaveFolder, 3, 2);
    rows->addWidget(av);

    c.GBOX_Video = MakeControl<QGroupBox>(page, "GBOX_Video");
    c.GBOX_Video->setTitle(" Video Recording ");
    auto* vGrid = new QGridLayout(c.GBOX_Video);
    vGrid->setContentsMargins(6, 4, 6, 4);
    c.LB_SaveFormat = label(c.GBOX_Video, "LB_SaveFormat", "Frame format");
    c.CB_SaveFormat = MakeControl<QComboBox>(c.GBOX_Video, "CB_SaveFormat");
    for (const SaveFormatItem& item : SaveFormatList(1))
        c.CB_SaveFormat->addItem(QString::fromStdString(item.text));
    c.CB_SaveFormat->setCurrentIndex(0);
    c.LB_BatchFileName = label(c.GBOX_Video, "LB_BatchFileName", "File name");
    c.ED_BatchSaveFile = MakeControl<QLineEdit>(c.GBOX_Video, "ED_BatchSaveFile", 13);
    c.ED_BatchSaveFile->setText("Frame_#");
    c.ED_BatchSaveFile->setToolTip("# - will be replaced by frame number");
    c.CB_FrameLimit = MakeControl<QCheckBox>(c.GBOX_Video, "CB_FrameLimit", 14);
    c.CB_FrameLimit->setText("Limit # of recorded frames");
    c.ED_FrameLimit = MakeControl<QLineEdit>(c.GBOX_Video, "ED_FrameLimit", 15);
    c.ED_FrameLimit->setText("60");
    c.ED_FrameLimit->setFixedWidth(56);
    c.ED_FrameLimit->setEnabled(false);
    c.UD_FrameLimit = MakeControl<UpDown>(c.GBOX_Video, "UD_FrameLimit");
    c.UD_FrameLimit->setRange(1, 32000);
    c.UD_FrameLimit->setValue(60);
    c.UD_FrameLimit->setEnabled(false);
    vGrid->addWidget(c.LB_SaveFormat, 0, 0);
    vGrid->addWidget(c.CB_SaveFormat, 0, 1, 1, 3);
    vGrid->addWidget(c.LB_BatchFileName, 1, 0);
    vGrid->addWidget(c.ED_BatchSaveFile, 1, 1, 1, 3);
    vGrid->addWidget(c.CB_FrameLimit, 2, 0, 1, 2);
    vGrid->addWidget(c.ED_FrameLimit, 2, 2);
    vGrid->addWidget(c.UD_FrameLimit, 2, 3);
    vGrid->setColumnStretch(1, 1);
    rows->addWidget(c.GBOX_Video);

    c.GBOX_Audio = MakeControl<QGroupBox>(page, "GBOX_Audio");
    c.GBOX_Audio->setTitle(" Audio Recording ");
    auto* aGrid = new QGridLayout(c.GBOX_Audio);
    aGrid->setContentsMargins(6, 4, 6, 4);
    c.LB_SaveAudioAs = label(c.GBOX_Audio, "LB_SaveAudioAs", "Audio format");
    c.CB_SaveAudioAs = MakeControl<QComboBox>(c.GBOX_Audio, "CB_SaveAudioAs", 16);
    c.CB_SaveAudioAs->addItems({"Multichannel Wav, 16bits.", "RAW Data"});
    c.CB_SaveAudioAs->setCurrentIndex(0);
    c.LB_AudioFile = label(c.GBOX_Audio, "LB_AudioFile", "File name");
    c.ED_AudioFile = MakeControl<QLineEdit>(c.GBOX_Audio, "ED_AudioFile", 17);
    c.ED_AudioFile->setText("Audio");
    c.ED_AudioFile->setToolTip("Audio file name");
    aGrid->addWidget(c.LB_SaveAudioAs, 0, 0);
    aGrid->addWidget(c.CB_SaveAudioAs, 0, 1);
    aGrid->addWidget(c.LB_AudioFile, 1, 0);
    aGrid->addWidget(c.ED_AudioFile, 1, 1);
    aGrid->setColumnStretch(1, 1);
    c.GBOX_Audio->setVisible(false);
    rows->addWidget(c.GBOX_Audio);
    rows->addStretch(1);

    auto* buffer = MakeControl<QGroupBox>(page, "GBOX_BufferState");
    buffer->setTitle(" On-board frame buffer use ");
    auto* gauge = new QHBoxLayout(buffer);
    CB_BufferState = MakeControl<QProgressBar>(buffer, "CB_BufferState");
    CB_BufferState->setTextVisible(false);
    CB_BufferState->setRange(0, 1);
    CB_BufferState->setValue(0);
    LB_BufferState = MakeControl<QLabel>(buffer, "LB_BufferState");
    LB_BufferState->setText("0%");
    LB_BufferState->setMinimumWidth(32);
    gauge->addWidget(CB_BufferState, 1);
    gauge->addWidget(LB_BufferState);
    rows->addWidget(buffer);
    LB_RecordErrs = MakeControl<QLabel>(page, "LB_RecordErrs");
    LB_RecordErrs->setAlignment(Qt::AlignCenter);
    LB_RecordErrs->setWordWrap(true);
    SetTextColor(LB_RecordErrs, clRed);
    rows->addWidget(LB_RecordErrs);

    auto* buttons = new QHBoxLayout;
    c.BTN_RecStart = MakeControl<QPushButton>(page, "BTN_RecStart");
    c.BTN_RecStart->setText("Record");
    c.BTN_RecStop = MakeControl<QPushButton>(page, "BTN_RecStop");
    c.BTN_RecStop->setText("Stop");
    c.BTN_RecStop->setEnabled(false);
    c.BTN_Single = MakeControl<QPushButton>(page, "BTN_Single");
    c.BTN_Single->setText("Snapshot");
    buttons->addWidget(c.BTN_RecStart);
    buttons->addWidget(c.BTN_RecStop);
    buttons->addStretch(1);
    buttons->addWidget(c.BTN_Single);
    rows->addLayout(buttons);

    // The up-down shows its position in the edit it belongs to.
    connect(c.UD_FrameLimit, &QSpinBox::valueChanged, this,
            [this](int value) { recordControls->ED_FrameLimit->setText(QString::number(value)); });
    c.ED_FrameLimit->installEventFilter(new KeyPressFilter(
        c.ED_FrameLimit, [this](char16_t& key) { ED_FrameLimitKeyPress(recordControls->ED_FrameLimit, key); }));

    events_->Add(c.ED_BatchSaveFolder, FormEvent::Change, Handler(this, &TConsoleMainForm::ED_BatchSaveFolderChange));
    events_->Add(c.ED_BatchSaveFile, FormEvent::Change, Handler(this, &TConsoleMainForm::ED_BatchSaveFileChange));
    events_->Add(c.ED_AudioFile, FormEvent::Change, Handler(this, &TConsoleMainForm::ED_AudioFileChange));
    events_->Add(c.BTN_BrowserBatchSaveFolder, FormEvent::Click,
                 Handler(this, &TConsoleMainForm::BTN_BrowserBatchSaveFolderClick));
    events_->Add(c.CB_EnableVideo, FormEvent::Click, Handler(this, &TConsoleMainForm::CB_EnableVideoClick));
    events_->Add(c.CB_EnableAudio, FormEvent::Click, Handler(this, &TConsoleMainForm::CB_EnableAudioClick));
    events_->Add(c.CB_SaveFormat, FormEvent::Change, Handler(this, &TConsoleMainForm::CB_SaveFormatChange));
    events_->Add(c.CB_FrameLimit, FormEvent::Click, Handler(this, &TConsoleMainForm::CB_FrameLimitClick));
    events_->Add(c.ED_FrameLimit, FormEvent::Change, Handler(this, &TConsoleMainForm::ED_FrameLimitChange));
    events_->Add(c.BTN_RecStart, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_RecStartClick));
    events_->Add(c.BTN_RecStop, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_RecStopClick));
    events_->Add(c.BTN_Single, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_SingleClick));
}

int TConsoleMainForm::FindFormatItem(int formatCode, int listTag)
{
    return console::FindFormatItem(formatCode, listTag);
}

int TConsoleMainForm::FormatCodeOfItem(int item, int listTag)
{
    return console::FormatCodeOfItem(item, listTag);
}

std::string TConsoleMainForm::VideoExtensionOfItem(int item, int listTag)
{
    return console::VideoExtensionOfItem(item, listTag);
}

std::string TConsoleMainForm::AudioExtensionOfItem(int item)
{
    return console::AudioExtensionOfItem(item);
}

namespace {

// Shows a field's validity: its colour, and the hint only while it is invalid.
void ShowValidity(QWidget* field, const TPreferences* preferences, bool valid, const std::string& hint)
{
    const TColor color =
        preferences ? (valid ? preferences->GetValidColor() : preferences->GetInvalidColor()) : clWindow;
    SetFieldColor(field, color);
    field->setToolTip(valid ? QString() : QString::fromStdString(hint));
}

}  // namespace

void TConsoleMainForm::ED_BatchSaveFolderChange(QObject* sender)
{
    RecordControls& c = *recordControls;
    const RecordFolderCheck check = RecordSession::CheckFolder(c.ED_BatchSaveFolder->text().toStdString());
    const std::string hint = check.multiple ? "Please, see documentation about 'Using multiple record folders'."
                                            : "The folder does not exist";
    c.LBL_SaveToFolder->setText(check.multiple && check.valid ? "Save files to folder: (Multiple record folders mode)"
                                                              : "Save files to folder:");
    folderValid = check.valid;
    ShowValidity(c.ED_BatchSaveFolder, forms_.preferences, check.valid, hint);
    if (sender)
        UpdateRecordControls();
}

namespace {

// Validates a file-name field; true when the name is valid.
bool CheckNameField(QLineEdit* field, const TPreferences* preferences, bool needsFrameNumber)
{
    const std::string hint = FileNameHint(field->text().toStdString(), needsFrameNumber);
    ShowValidity(field, preferences, hint.empty(), hint);
    return hint.empty();
}

}  // namespace

void TConsoleMainForm::ED_BatchSaveFileChange(QObject* sender)
{
    videoNameValid = CheckNameField(recordControls->ED_BatchSaveFile, forms_.preferences, true);
    if (sender)
        UpdateRecordControls();
}

void TConsoleMainForm::ED_AudioFileChange(QObject* sender)
{
    audioNameValid = CheckNameField(recordControls->ED_AudioFile, forms_.preferences, false);
    if (sender)
        UpdateRecordControls();
}

void TConsoleMainForm::CB_EnableVideoClick(QObject* sender)
{
    RecordControls& c = *recordControls;
    const bool on = c.CB_EnableVideo->isChecked();
    if (on) {
        ED_BatchSaveFileChange(nullptr);
    } else {
        SetFieldColor(c.ED_BatchSaveFile, clWindow);
        c.ED_BatchSaveFile->setToolTip(QString());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{c.LB_BatchFileName, c.ED_BatchSaveFile, c.CB_SaveFormat,
                                                      c.LB_SaveFormat, c.CB_RecordRateSelect})
        w->setEnabled(on);
    // The operator's click changes what Record may do.
    if (sender)
        UpdateRecordControls();
}

void TConsoleMainForm::CB_EnableAudioClick(QObject* sender)
{
    RecordControls& c = *recordControls;
    const bool on = c.CB_EnableAudio->isChecked() && OwnEnabled(c.CB_EnableAudio) && OwnVisible(c.GBOX_Audio);
    if (on) {
        ED_AudioFileChange(nullptr);
    } else {
        SetFieldColor(c.ED_AudioFile, clWindow);
        c.ED_AudioFile->setToolTip(QString());
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.LB_SaveAudioAs, c.CB_SaveAudioAs, c.LB_AudioFile, c.ED_AudioFile})
        w->setEnabled(on);
    if (sender)
        UpdateRecordControls();
}

void TConsoleMainForm::CB_FrameLimitClick(QObject*)
{
    RecordControls& c = *recordControls;
    c.ED_FrameLimit->setEnabled(c.CB_FrameLimit->isChecked());
    c.UD_FrameLimit->setEnabled(c.CB_FrameLimit->isChecked());
}

void TConsoleMainForm::ED_FrameLimitKeyPress(QObject*, char16_t& key)
{
    if (key >= 27 && (key < u'0' || key > u'9'))
        key = 0;
}

void TConsoleMainForm::ED_FrameLimitChange(QObject*)
{
    RecordControls& c = *recordControls;
    const QString text = c.ED_FrameLimit->text();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok) {
        // The up-down keeps its range; the typed text stays as it is.
        const QSignalBlocker quiet(c.UD_FrameLimit);
        c.UD_FrameLimit->setValue(value);
        return;
    }
    if (text.isEmpty())
        return;
    c.ED_FrameLimit->setText(QString());
    ShowError("'" + text.toStdString() + "' is not a valid integer value");
}

void TConsoleMainForm::BTN_BrowserBatchSaveFolderClick(QObject*)
{
    std::optional<std::string> folder = CurrentPrompts()->ChooseFolder("Choose directory", "");
    if (!folder)
        return;
    RecordControls& c = *recordControls;
    c.ED_BatchSaveFolder->setText(QString::fromStdString(*folder));
    ED_BatchSaveFolderChange(c.ED_BatchSaveFolder);
}

void TConsoleMainForm::CB_SaveFormatChange(QObject*)
{
    UpdateRecordControls();
}

void TConsoleMainForm::FillSaveFormatList(int bitsPerPixel)
{
    QComboBox* list = recordControls->CB_SaveFormat;
    const int previous = FormatCodeOfItem(list->currentIndex(), TagOf(list));
    GrabThread* grab = core_ ? core_->Grab() : nullptr;
    const int kind = SaveFormatKind(grab ? grab->ColorSpace() : -1, bitsPerPixel);
    if (kind != 0) {
        list->clear();
        for (const SaveFormatItem& item : SaveFormatList(kind))
            list->addItem(QString::fromStdString(item.text));
        SetTag(list, -kind);
    }
    list->setCurrentIndex(FindFormatItem(previous, TagOf(list)));
    UpdateRecordControls();
}

void TConsoleMainForm::FillRecordRateList()
{
    QComboBox* list = recordControls->CB_RecordRateSelect;
    GrabThread* grab = core_ ? core_->Grab() : nullptr;
    const double rate = grab ? grab->SourceFrameRate() : 0.0;
    const int previous = list->currentIndex();
    list->clear();
    for (int d = 1; d <= 15; ++d)
        list->addItem(QString::fromStdString(RecordRateText(d, rate)));
    list->setCurrentIndex(previous);
}

bool TConsoleMainForm::IsRecording() const
{
    return (videoRecordingRequested || audioRecordingRequested) && videoRecordingRequested == videoRecordingConfirmed &&
           audioRecordingRequested == audioRecordingConfirmed;
}

void TConsoleMainForm::UpdateRecordControls()
{
    RecordControls& c = *recordControls;
    const bool notRecording = !IsRecording();
    const bool audioVisible = OwnVisible(c.GBOX_Audio);
    const bool audioChecked = c.CB_EnableAudio->isChecked() && audioVisible;
    const bool videoChecked = c.CB_EnableVideo->isChecked();
    const bool audioReady = !c.CB_EnableAudio->isChecked() || !audioVisible ||
                            (folderValid && audioNameValid && c.CB_SaveAudioAs->currentIndex() >= 0);
    const bool videoReady = !videoChecked || (folderValid && videoNameValid && c.CB_SaveFormat->currentIndex() >= 0);
    const bool noSignal = StateSet(CONSOLE_STATE_NO_SIGNAL);
    const bool engineRecording = core_ && core_->IsRecording();

    const bool start =
        audioReady && videoReady && notRecording && !noSignal && (audioChecked || videoChecked) && !engineRecording;
    c.BTN_RecStart->setEnabled(start);
    const bool single =
        notRecording && !noSignal && !engineRecording && core_ && core_->SelectedDevice() && core_->SelectedInput();
    c.BTN_Single->setEnabled(single);
    if (forms_.video)
        forms_.video->SetSnapshotEnabled(single);

    QString reason;
    if (!start) {
        if (!audioChecked && !videoChecked)
            reason = "Nothing to record.";
        else if (core_ && core_->Stopping())
            reason = "Saving buffered data ...";
        else if (noSignal)
            reason = "No Signal: Cannot record.";
        else if (!folderValid)
            reason = "Invalid save folder: Cannot record.";
        else if (!videoNameValid)
            reason = "Invalid video file-name: Cannot record.";
        else if (c.CB_SaveAudioAs->currentIndex() < 0)
            reason = "No audio save format selected: Cannot record.";
        else if (c.CB_SaveFormat->currentIndex() < 0)
            reason = "No video save format selected: Cannot record.";
        else if (audioChecked && !audioNameValid)
            reason = "Invalid audio file-name: Cannot record.";
    }
    LB_RecordErrs->setText(reason);

    // A recording this window started can be stopped as long as the engine
    // records it, also while one worker has not (yet) confirmed its part.
    c.BTN_RecStop->setEnabled((videoRecordingRequested || audioRecordingRequested) && engineRecording);

    c.CB_EnableVideo->setEnabled(notRecording);
    CB_EnableVideoClick(nullptr);
    c.CB_EnableAudio->setEnabled(notRecording && audioVisible);
    CB_EnableAudioClick(nullptr);

    if (ConsoleStatus* status = GetConsoleStatus()) {
        if (notRecording)
            status->Clear(CONSOLE_STATE_RECORDING);
        else
            status->Set(CONSOLE_STATE_RECORDING);
    }
}

void TConsoleMainForm::BTN_RecStartClick(QObject*)
{
    if (!core_)
        return;
    if (core_->IsRecording()) {
        ShowError("Already recording");
        return;
    }
    RecordControls& c = *recordControls;
    const int listTag = TagOf(c.CB_SaveFormat);
    const int formatItem = c.CB_SaveFormat->currentIndex();
    RecordRequest request;
    request.video = c.CB_EnableVideo->isChecked();
    request.audio = c.CB_EnableAudio->isChecked() && OwnVisible(c.GBOX_Audio);
    request.folder = c.ED_BatchSaveFolder->text().toStdString();
    request.videoName = c.ED_BatchSaveFile->text().toStdString();
    request.videoExtension = VideoExtensionOfItem(formatItem, listTag);
    request.audioName = c.ED_AudioFile->text().toStdString();
    request.audioExtension = AudioExtensionOfItem(c.CB_SaveAudioAs->currentIndex());

    const RecordPlan plan = recordSession.Prepare(request);
    if (plan.error != RecordError::None) {
        ShowError(std::string(RecordErrorText(plan.error)));
        return;
    }
    if (plan.mayOverwrite && Autoconfig::ReadProgramInteger("HideOverwriteRec", 0) == 0) {
        const YesNoIgnore answer = CurrentPrompts()->AskYesNoIgnore(
            PromptIcon::Question,
            "Existing files will be overwriten.\r\nDo you wish to continue? (Click ignore to hide this permanently)");
        if (answer == YesNoIgnore::No)
            return;
        if (answer == YesNoIgnore::Ignore)
            Autoconfig::WriteProgramInteger("HideOverwriteRec", 1);
    }
    const int frameLimit = request.video && c.CB_FrameLimit->isChecked() ? c.UD_FrameLimit->value() : -1;

    videoRecordingRequested = request.video;
    audioRecordingRequested = request.audio;
    recordFolder = plan.folder;
    core_->StartRecording(request.video, FormatCodeOfItem(formatItem, listTag), c.CB_RecordRateSelect->currentIndex(),
                          frameLimit, plan.prefix, plan.suffix, request.audio, plan.audioFile);
    UpdateRecordControls();
}

void TConsoleMainForm::BTN_RecStopClick(QObject*)
{
    // The engine's stop serves the GUI while it drains; a worker report that
    // arrives then calls this again, and the running stop finishes the job.
    if (recordStopRunning || !core_ || !core_->IsRecording())
        return;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    };
    {
        Running running(recordStopRunning);
        videoRecordingRequested = false;
        audioRecordingRequested = false;
        UpdateRecordControls();
        LB_RecordErrs->setText("Saving buffered data ...");
        core_->StopRecording();
    }
    UpdateRecordControls();
    if (forms_.preferences && forms_.preferences->GetAutoBrowse() && !CurrentPrompts()->OpenFolder(recordFolder))
        ShowStatusNote("Cannot show the folder " + QString::fromStdString(recordFolder));
}

void TConsoleMainForm::BTN_SingleClick(QObject*)
{
    if (SaverThread* saver = core_ ? core_->Saver() : nullptr)
        saver->RequestSnapshot();
}

void TConsoleMainForm::OnRecordingStateChanged(uint64_t changed, uint64_t state)
{
    if (!(changed & GRAB_STATE_RECORDING))
        return;
    if (state & GRAB_STATE_RECORDING) {
        videoRecordingConfirmed = true;
        UpdateRecordControls();
        return;
    }
    BTN_RecStopClick(nullptr);
    videoRecordingConfirmed = false;
    GrabThread* grab = core_ ? core_->Grab() : nullptr;
    if (grab && !grab->StopReason().empty())
        core_->PostAppMessage(WM_CORE_NOTIFY, CORE_NOTIFY_GRAB_INFO, 0);
}

void TConsoleMainForm::CheckEndOfCapture(uint64_t state)
{
    if (state & (GRAB_STATE_RECORDING | GRAB_STATE_LIVE))
        return;
    if (IsRecording()) {
        BTN_RecStopClick(nullptr);
        GrabThread* grab = core_ ? core_->Grab() : nullptr;
        if (grab && !grab->StopReason().empty())
            core_->PostAppMessage(WM_CORE_NOTIFY, CORE_NOTIFY_GRAB_INFO, 0);
    }
    videoRecordingConfirmed = false;
}

void TConsoleMainForm::OnAudioStatusChanged(void* data, const std::string&, uint64_t changed, uint64_t state)
{
    auto* self = static_cast<TConsoleMainForm*>(data);
    RecordControls& c = *self->recordControls;
    if ((changed & GRAB_STATE_OPEN_FAILED) && (state & GRAB_STATE_OPEN_FAILED)) {
        c.GBOX_Audio->setVisible(false);
        c.CB_EnableAudio->setEnabled(false);
    }
    if (changed & GRAB_STATE_SOURCE_OPEN) {
        const bool open = (state & GRAB_STATE_SOURCE_OPEN) != 0;
        c.GBOX_Audio->setVisible(open);
        c.CB_EnableAudio->setEnabled(open);
    }
    if (changed & GRAB_STATE_RECORDING)
        self->audioRecordingConfirmed = (state & GRAB_STATE_RECORDING) != 0;
    if (changed & (GRAB_STATE_RECORDING | GRAB_STATE_LIVE))
        self->UpdateRecordControls();
    if (!(state & (GRAB_STATE_RECORDING | GRAB_STATE_LIVE)) && self->IsRecording()) {
        self->BTN_RecStopClick(nullptr);
        if (self->core_)
            self->core_->PostAppMessage(WM_CORE_NOTIFY, CORE_NOTIFY_AUDIO_FAILED, 0);
    }
}

}  // namespace trv::console
