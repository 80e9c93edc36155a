#pragma once
#include <memory>
#include <vector>

#include <QDialog>

#include "console/compareresults/CompareResults.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace trv::console {

class Autoconfig;
class EventTable;

// The "Frame compare errors" dialog: the on-board CRC and software pixel
// compare counters of a running compare, and a CSV file of them. The main
// form sets the compare modes when a compare starts, refreshes the dialog on
// every result and enables Save when the compare stops.
class TCompareErrors : public QDialog {
    Q_OBJECT
public:
    explicit TCompareErrors(CompareResultsSource& engine, QWidget* parent = nullptr);
    ~TCompareErrors() override;

    void SetCompareToReference(bool on) { modes_.compareToReference = on; }
    void SetCompareToPrevious(bool on) { modes_.compareToPrevious = on; }
    void SetPixelCompare(bool on) { modes_.pixelCompare = on; }

    void Refresh();
    // Handlers, named as the form's events; sender nullptr when code calls them.
    void BTN_SaveCountersClick(QObject* sender);

    QGroupBox* GB_CRC;
    QLabel* LB_CRC_FailR;
    QLabel* LB_CRC_FailG;
    QLabel* LB_CRC_FailB;
    QLabel* LB_CRC_FailTotal;
    QLabel* LB_CRC_Total;

    QGroupBox* GB_PixelCompare;
    QLabel* LB_PIXC_FailR_Frames;
    QLabel* LB_PIXC_FailG_Frames;
    QLabel* LB_PIXC_FailB_Frames;
    QLabel* LB_PIXC_FailTotal_Frames;
    QLabel* LB_PIXC_Total_Frames;
    QLabel* LB_PIXC_FailPixR_Frames;
    QLabel* LB_PIXC_FailPixG_Frames;
    QLabel* LB_PIXC_FailPixB_Frames;
    QLabel* LB_PIXC_FailBitsR_Frames;
    QLabel* LB_PIXC_FailBitsG_Frames;
    QLabel* LB_PIXC_FailBitsB_Frames;

    QPushButton* BTN_SaveCounters;

public slots:
    // Closing is refused while a compare runs (Save disabled).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormHide();
    bool FormCloseQuery() const;
    void ShowCrc(bool on, const CrcCompareCounters& c);
    void ShowPixel(bool on, const PixelCompareCounters& c);

    EventTable* events_;
    CompareResultsSource& engine_;
    CompareModes modes_;
    CompareSections shown_;
    // Captions and value labels of each section, enabled with it.
    std::vector<QLabel*> crcLabels_;
    std::vector<QLabel*> pixelLabels_;
    // The form's settings from its first showing on: its placement.
    std::unique_ptr<Autoconfig> config_;
};

}  // namespace trv::console
