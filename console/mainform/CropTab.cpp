// The crop tab (page PNL_Crop), offered when the program setting
// "enable_crop" is set. The tab's controls and handlers belong here.
#include <QVBoxLayout>

#include "console/mainform/TConsoleMainForm.h"

namespace trv::console {

void TConsoleMainForm::BuildCropPage(QWidget* page)
{
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addStretch(1);
}

}  // namespace trv::console
