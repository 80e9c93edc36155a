#pragma once
#include <atomic>
#include <memory>

#include <QDialog>

#include "console/forms/ClassColors.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace trv::console {

class Autoconfig;
class EventTable;
class SettingsSink;

// The preferences dialog: colours of valid and invalid input fields, the
// control window's behaviour, PNG and JPG options of the image writers and
// the frame queue's memory budget. The image and memory values take effect as
// their controls move; Apply stores them, Cancel brings the stored ones back.
class TPreferences final : public QDialog {
    Q_OBJECT
public:
    explicit TPreferences(QWidget* parent = nullptr);
    ~TPreferences() override;

    TColor GetValidColor() const;
    TColor GetInvalidColor() const;
    bool GetAutoMinimize() const;
    bool GetAutoBrowse() const;
    // Read from the save and grab workers' threads.
    int GetJpgQuality() const { return appliedJpg_.load(); }
    int GetPngLevel() const { return appliedPng_.load(); }
    int GetFrameQueueBudget() const { return appliedFrameQueueMB_.load() << 20; }

    void UpdateColourSamples();
    // Hands the engine's workers the three getters above; once the engine is ready.
    void AttachEngine(SettingsSink* engine);

    // Handlers, named as the form's events; sender nullptr when code calls them.
    void CB_UseVisualCluesClick(QObject* sender);
    void BTN_SetValidInputColorClick(QObject* sender);
    void BTN_SetInvalidInputColorClick(QObject* sender);
    void SB_PNGOptionChange(QObject* sender);
    void SB_JPGOptionChange(QObject* sender);
    void UD_SnapshotMemChanging(QObject* sender);
    void UD_FQMemChanging(QObject* sender);
    void BTN_ApplyClick(QObject* sender);
    void BTN_CancelClick(QObject* sender);
    void BitBtn1Click(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void FormShow();
    void FormHide();
    void ReadStoredValues();
    void ChooseColour(TColor& pending, bool& chosen, TColor stored);

    void DetachEngine();

    SettingsSink* engine_ = nullptr;
    EventTable* events_;
    std::unique_ptr<Autoconfig> autoconfig_;

    QCheckBox* CB_UseVisualClues = nullptr;
    QLabel* IMG_ValidColor = nullptr;
    QPushButton* BTN_SetValidInputColor = nullptr;
    QLabel* IMG_InvalidColor = nullptr;
    QPushButton* BTN_SetInvalidInputColor = nullptr;
    QCheckBox* CB_MinimizeOption = nullptr;
    QCheckBox* CB_TooltipOption = nullptr;
    QCheckBox* CB_AutoBrowse = nullptr;
    QScrollBar* SB_PNGOption = nullptr;
    QLabel* LB_PNGOption = nullptr;
    QScrollBar* SB_JPGOption = nullptr;
    QLabel* LB_JPGQuality = nullptr;
    QSpinBox* UD_SnapshotMem = nullptr;
    QSpinBox* UD_FQMem = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BTN_Cancel = nullptr;
    QPushButton* BTN_Apply = nullptr;

    TColor storedValid_ = clWindow;
    TColor storedInvalid_ = clWindow;
    TColor pendingValid_ = clWindow;
    TColor pendingInvalid_ = clWindow;
    bool validChosen_ = false;
    bool invalidChosen_ = false;

    std::atomic<int> appliedJpg_{95};
    std::atomic<int> appliedPng_{1};
    std::atomic<int> appliedFrameQueueMB_{500};
};

}  // namespace trv::console
