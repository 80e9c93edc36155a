#include "WidgetProbe.h"

#include <QDir>

namespace trv::console {

void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(TRV_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    widget.grab().save(folder + QStringLiteral("/") + name);
}

}  // namespace trv::console
