#include "tests/console/support/ConsoleTestSupport.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace consoletest {
namespace {

// Serves the loop until pred holds; a timer without slots wakes it every
// `period` (or once, at the limit, when period is the limit).
bool Serve(const std::function<bool()>& pred, std::chrono::milliseconds limit, std::chrono::milliseconds period)
{
    const QDeadlineTimer deadline(limit);
    QTimer wake;
    wake.setSingleShot(period >= limit);
    wake.start(period);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace

void SaveScreenshot(QWidget& widget, const std::string& name)
{
    QDir().mkpath(QStringLiteral(TRV_CONSOLE_ARTIFACTS));
    widget.grab().save(QStringLiteral(TRV_CONSOLE_ARTIFACTS "/") + QString::fromStdString(name) + ".png");
}

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit)
{
    return Serve(pred, limit, limit);
}

bool PollUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit)
{
    return Serve(pred, limit, std::min(limit, std::chrono::milliseconds(5)));
}

}  // namespace consoletest
