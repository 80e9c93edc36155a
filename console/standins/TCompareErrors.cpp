#include "console/standins/TCompareErrors.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/forms/FormControls.h"

namespace trv::console {

TCompareErrors::TCompareErrors(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("CompareErrors");
    setWindowTitle("Frame compare errors");
    auto* rows = new QVBoxLayout(this);
    BTN_SaveCounters = MakeControl<QPushButton>(this, "BTN_SaveCounters");
    BTN_SaveCounters->setText("Save");
    rows->addWidget(BTN_SaveCounters);
}

void TCompareErrors::Refresh() {}

void TCompareErrors::closeEvent(QCloseEvent* event)
{
    // A running compare still writes into the counters.
    if (!BTN_SaveCounters->isEnabled())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

}  // namespace trv::console
