#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

#include "engine/records/RecordSession.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace trv::console {

class EventTable;
class RecordingEngine;
struct ConsoleForms;

// The record state the window's rules read: what Record asked for, and what
// the grab and audio grab workers confirmed with their recording bit.
struct RecordingState {
    bool videoRequested = false;
    bool audioRequested = false;
    bool videoConfirmed = false;
    bool audioConfirmed = false;
};

// The "Record" tab of the control window (page PNL_Main): recording frames to
// numbered image files and audio to one file, single snapshots, and the
// on-board frame buffer gauge. The engine records, and its record session
// names the files and folders; this tab checks what the operator typed, asks
// before files may be overwritten, and follows the grab and audio workers'
// reports.
class RecordTab final : public QWidget {
    Q_OBJECT
public:
    // Its handlers go into the window's event table; it uses the preferences
    // and the preview window's Snapshot button, and shows notes in the
    // window's status bar through statusNote.
    RecordTab(QWidget* parent, EventTable& events, RecordingEngine& engine, const ConsoleForms& forms,
              std::function<void(const QString&)> statusNote);

    // The window counts itself as recording.
    bool IsRecording() const;
    RecordingState& Recording() { return recording_; }
    const RecordingState& Recording() const { return recording_; }
    void UpdateRecordControls();
    void FillSaveFormatList(int bitsPerPixel);
    void FillRecordRateList();
    // The record side of the grab worker's reports: draining, the recording
    // bit, and the end of a capture.
    void OnDrainingChanged(uint64_t changed, uint64_t state);
    void OnRecordingStateChanged(uint64_t changed, uint64_t state);
    void CheckEndOfCapture(uint64_t state);
    // The audio grab worker's state listener; data is the tab.
    static void OnAudioStatusChanged(void* data, const std::string& threadName, uint64_t changed, uint64_t state);
    // The on-board buffer gauge, refreshed with the window's status bar.
    void ShowBufferUse(int32_t fill, int32_t capacity);

    static int FindFormatItem(int formatCode, int listTag);
    static int FormatCodeOfItem(int item, int listTag);
    static std::string VideoExtensionOfItem(int item, int listTag);
    static std::string AudioExtensionOfItem(int item);

    // Handlers, named as the form's events; sender nullptr when code calls
    // them. The validating ones refresh the controls only with a sender.
    void ED_BatchSaveFolderChange(QObject* sender);
    void ED_BatchSaveFileChange(QObject* sender);
    void ED_AudioFileChange(QObject* sender);
    void BTN_BrowserBatchSaveFolderClick(QObject* sender);
    void CB_EnableVideoClick(QObject* sender);
    void CB_EnableAudioClick(QObject* sender);
    void CB_SaveFormatChange(QObject* sender);
    void CB_FrameLimitClick(QObject* sender);
    void ED_FrameLimitChange(QObject* sender);
    // Sets key to 0 to drop the typed character.
    void ED_FrameLimitKeyPress(QObject* sender, char16_t& key);
    void BTN_RecStartClick(QObject* sender);
    void BTN_RecStopClick(QObject* sender);
    void BTN_SingleClick(QObject* sender);

private:
    RecordingEngine& engine_;
    const ConsoleForms& forms_;
    std::function<void(const QString&)> statusNote_;

    bool folderValid_ = false;
    bool videoNameValid_ = false;
    bool audioNameValid_ = false;
    RecordingState recording_;
    RecordSession recordSession_;
    // The folder of the current or last recording, shown after Stop.
    std::string recordFolder_;
    bool recordStopRunning_ = false;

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
    QProgressBar* CB_BufferState = nullptr;
    QLabel* LB_BufferState = nullptr;
    QLabel* LB_RecordErrs = nullptr;
    QPushButton* BTN_RecStart = nullptr;
    QPushButton* BTN_RecStop = nullptr;
    QPushButton* BTN_Single = nullptr;
};

}  // namespace trv::console
