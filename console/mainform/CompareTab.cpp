// The frame-compare tab (page PNL_FrameCompare): what the control window's own
// rules read and call. The tab's compare controls and handlers belong here too.
#include <QVBoxLayout>

#include "console/mainform/TConsoleMainForm.h"
#include "console/compareresults/CompareErrorsForm.h"
#include "engine/trvcore/TRVCore.h"

namespace trv::console {

void TConsoleMainForm::BuildComparePage(QWidget* page)
{
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addStretch(1);
}

bool TConsoleMainForm::CompareRuns() const
{
    return core_ && core_->Comparing();
}

void TConsoleMainForm::BTN_StopFrameCompareClick(QObject*) {}

void TConsoleMainForm::UpdateCompareControls() {}

void TConsoleMainForm::ED_RMaskChange(QObject*) {}

void TConsoleMainForm::RefreshReferenceList() {}

void TConsoleMainForm::OnCompareResults()
{
    if (forms_.compareErrors)
        forms_.compareErrors->Refresh();
}

void TConsoleMainForm::OnCompareStopped() {}

}  // namespace trv::console
