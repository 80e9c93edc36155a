#include "console/standins/TFirmwareUpdate.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "console/forms/FormControls.h"

namespace trv::console {

TFirmwareUpdate::TFirmwareUpdate(QWidget* parent) : QDialog(parent)
{
    setObjectName("FirmwareUpdate");
    setWindowTitle("Firmware update");
    auto* row = new QHBoxLayout(this);
    auto* update = MakeControl<QPushButton>(this, "BTN_Update");
    update->setText("Update");
    auto* cancel = MakeControl<QPushButton>(this, "BTN_Cancel");
    cancel->setText("Cancel");
    connect(update, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(update);
    row->addWidget(cancel);
}

void TFirmwareUpdate::SetDevice(DeviceDescriptor* device)
{
    device_ = device;
}

}  // namespace trv::console
