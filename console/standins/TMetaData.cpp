#include "console/standins/TMetaData.h"

#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace trv::console {

TMetaData::TMetaData(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("MetaData");
    setWindowTitle("Link Status");
    auto* rows = new QVBoxLayout(this);
    auto* bar = new QStatusBar(this);
    bar->setObjectName("SB_Status");
    inputPanel_ = new QLabel(bar);
    updatePanel_ = new QLabel(bar);
    bar->addWidget(inputPanel_);
    bar->addWidget(updatePanel_, 1);
    rows->addStretch(1);
    rows->addWidget(bar);
}

void TMetaData::SetDevice(const DeviceDescriptor* device)
{
    device_ = device;
    updatePanel_->setText("Last update: <Not updated>");
}

void TMetaData::SetInputName(const std::string& name)
{
    inputPanel_->setText(QString::fromStdString(name));
}

}  // namespace trv::console
