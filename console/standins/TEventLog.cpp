#include "console/standins/TEventLog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/forms/FormControls.h"

namespace trv::console {

TEventLog::TEventLog(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("EventLog");
    setWindowTitle("Event Log");
    auto* rows = new QVBoxLayout(this);
    BTN_StopCapture = MakeControl<QPushButton>(this, "BTN_StopCapture");
    BTN_StopCapture->setText("Stop event capture");
    BTN_StopCapture->setEnabled(false);
    statusPanel_ = new QLabel("Idle", this);
    rows->addWidget(BTN_StopCapture);
    rows->addWidget(statusPanel_);
}

void TEventLog::AttachEventGrabber(TRVCore* core)
{
    core_ = core;
}

void TEventLog::BTN_StopCaptureClick(QObject*)
{
    // This window never starts a capture, so there is none to stop.
    BTN_StopCapture->setEnabled(false);
    statusPanel_->setText("Idle");
}

}  // namespace trv::console
