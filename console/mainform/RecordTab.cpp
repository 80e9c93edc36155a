// The record tab (page PNL_Main): what the control window's own rules read
// and set. The tab's recording controls and their handlers belong here too.
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "console/forms/ClassColors.h"
#include "console/forms/FormControls.h"
#include "console/mainform/TConsoleMainForm.h"
#include "engine/core/ConsoleStatus.h"

namespace trv::console {

void TConsoleMainForm::BuildRecordPage(QWidget* page)
{
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, 0, 0, 0);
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
    SetTextColor(LB_RecordErrs, clRed);
    rows->addWidget(LB_RecordErrs);
}

bool TConsoleMainForm::IsRecording() const
{
    return (videoRecordingRequested || audioRecordingRequested) && videoRecordingRequested == videoRecordingConfirmed &&
           audioRecordingRequested == audioRecordingConfirmed;
}

void TConsoleMainForm::UpdateRecordControls()
{
    if (ConsoleStatus* status = GetConsoleStatus()) {
        if (IsRecording())
            status->Set(CONSOLE_STATE_RECORDING);
        else
            status->Clear(CONSOLE_STATE_RECORDING);
    }
}

void TConsoleMainForm::FillSaveFormatList(int) {}

void TConsoleMainForm::FillRecordRateList() {}

void TConsoleMainForm::ED_BatchSaveFolderChange(QObject*) {}

void TConsoleMainForm::ED_BatchSaveFileChange(QObject*) {}

void TConsoleMainForm::BTN_RecStopClick(QObject*) {}

void TConsoleMainForm::OnRecordingStateChanged(uint64_t, uint64_t) {}

void TConsoleMainForm::CheckEndOfCapture(uint64_t) {}

void TConsoleMainForm::OnAudioStatusChanged(void*, const std::string&, uint64_t, uint64_t) {}

}  // namespace trv::console
