/*
 * Check is installed as the process-wide Qt message handler and passes each message on to the
 * handler it replaced; matches bump a shared atomic counter that QtMessageFaults reads.
 */
#include "tests/console/support/QtMessageCheck.h"

#include <atomic>

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace consoletest {
namespace {

// Messages that only a fault of ours produces.
const char* const kFaultMessages[] = {
    "called with active painter",
};

std::atomic<int> faults{0};
QtMessageHandler previous = nullptr;

void Check(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previous)
        previous(type, context, message);
    for (const char* fault : kFaultMessages) {
        if (!message.contains(QLatin1String(fault)))
            continue;
        faults.fetch_add(1);
        // GoogleTest records failures from any thread.
        ADD_FAILURE() << "Qt reported: " << message.toStdString();
        return;
    }
}

}  // namespace

void InstallQtMessageCheck()
{
    // Calls after one that stored a previous handler are ignored, so Check does not become its own
    // previous handler.
    if (!previous)
        previous = qInstallMessageHandler(Check);
}

int QtMessageFaults()
{
    return faults.load();
}

}  // namespace consoletest
