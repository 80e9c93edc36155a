#include "console/standins/TAboutBox.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "trv_version.h"

namespace trv::console {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutBox");
    setWindowTitle("About");
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(new QLabel("TRV Console " TRV_VERSION_STRING, this));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("BTN_OK");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    rows->addWidget(ok);
}

}  // namespace trv::console
