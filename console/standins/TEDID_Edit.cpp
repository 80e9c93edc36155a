#include "console/standins/TEDID_Edit.h"

namespace trv::console {

TEDID_Edit::TEDID_Edit(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("EDID_Edit");
    setWindowTitle("EDID Editor");
}

}  // namespace trv::console
