#pragma once
#include <string>

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace trv::console {

class CompareEngine;
class EventTable;
struct ConsoleForms;

// The "Frame Compare" tab of the control window (page PNL_FrameCompare): the
// compare mode, the reference list, the bit masks, and starting and stopping
// the engine's compare with the results window beside it.
class CompareTab final : public QWidget {
    Q_OBJECT
public:
    // Its handlers go into the window's event table; it uses the preview
    // window (reference images, view modes), the results window and the
    // preferences' colours.
    CompareTab(QWidget* parent, EventTable& events, CompareEngine& engine, const ConsoleForms& forms);

    // A compare started here runs.
    bool CompareRuns() const { return frameComparing_; }
    void UpdateCompareControls();
    // The preview window's reference-list closure.
    void RefreshReferenceList();
    // The compare worker's results and the grab worker's counters callback.
    void OnCompareResults();
    // The compare worker's size-mismatch callback.
    void OnCompareStopped();
    static int ParseBinaryMask(const std::string& text);

    // Handlers, named as the form's events; sender nullptr when code calls them.
    void RB_CompareMode(QObject* sender);
    void CB_PixelAnalysisClick(QObject* sender);
    void CB_ReferenceSourceChange(QObject* sender);
    void CB_ReferenceSourceDropDown(QObject* sender);
    void CB_ReferenceSourceCloseUp(QObject* sender);
    void BTN_BrowserReferenceClick(QObject* sender);
    void CB_ColorMaskChange(QObject* sender);
    // Sets key to 0 to drop the typed character.
    void BinaryKeyFilter(QObject* sender, char16_t& key);
    // The sender is the mask field that changed.
    void ED_RMaskChange(QObject* sender);
    void BTN_StartFrameCompareClick(QObject* sender);
    void BTN_StopFrameCompareClick(QObject* sender);

private:
    CompareEngine& engine_;
    const ConsoleForms& forms_;
    bool frameComparing_ = false;

    QGroupBox* GBOX_CompareMode = nullptr;
    QRadioButton* RB_ComparePrevious = nullptr;
    QRadioButton* RB_CompareReference = nullptr;
    QComboBox* CB_ReferenceSource = nullptr;
    QPushButton* BTN_BrowserReference = nullptr;
    QCheckBox* CB_PixelAnalysis = nullptr;
    QCheckBox* CB_SnapErrors = nullptr;
    QCheckBox* CB_HighlightErrors = nullptr;
    QGroupBox* GBOX_CompareMask = nullptr;
    QLabel* LB_ColorMask = nullptr;
    QComboBox* CB_ColorMask = nullptr;
    QLabel* maskLabels_[3] = {};     // LB_RMask, LB_GMask, LB_BMask
    QLineEdit* maskFields_[3] = {};  // ED_RMask, ED_GMask, ED_BMask
    QLabel* LB_CmpErrs = nullptr;
    QPushButton* BTN_StartFrameCompare = nullptr;
    QPushButton* BTN_StopFrameCompare = nullptr;
};

}  // namespace trv::console
