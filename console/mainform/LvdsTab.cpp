// The LVDS mapping tab (page PNL_LVDS_Config): what the control window calls
// when an LVDS device opens and when the colours change. The tab's mapping
// controls and handlers belong here too.
#include <QVBoxLayout>

#include "console/mainform/TConsoleMainForm.h"

namespace trv::console {

void TConsoleMainForm::BuildLvdsPage(QWidget* page)
{
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addStretch(1);
}

void TConsoleMainForm::BTN_ApplyLVDSMappingClick(QObject*) {}

void TConsoleMainForm::CB_SyncSourceChange(QObject*) {}

void TConsoleMainForm::PinMapChange(QObject*) {}

std::vector<QObject*> TConsoleMainForm::PinMapCells() const
{
    return {};
}

}  // namespace trv::console
