#include "console/linkstatus/MetaDataUnit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/linkstatus/LinkStatusReadout.h"
#include "engine/core/UiPrompts.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

constexpr char kNotUpdated[] = "Last update: <Not updated>";

bool HasLinkStatus(int deviceType)
{
    return deviceType == DEVICE_TYPE_LVDS || deviceType == DEVICE_TYPE_HDMI_DVI || deviceType == DEVICE_TYPE_DP ||
           deviceType == CARD_TYPE_LVDS_ARRAY2;
}

// The locale's long time text without the time zone, which only widens the panel.
QString TimeText()
{
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return locale.toString(QTime::currentTime(), format.trimmed());
}

}  // namespace

TMetaData::TMetaData(LinkStatusSources* engine, QWidget* parent) : QWidget(parent, Qt::Window), engine_(engine)
{
    setObjectName("MetaData");
    setProperty("Tag", 1);
    setWindowTitle("Link Status");

    Label1 = new QLabel("Link status:", this);
    Label1->setObjectName("Label1");

    LV_Status = new QTreeWidget(this);
    LV_Status->setObjectName("LV_Status");
    LV_Status->setColumnCount(2);
    LV_Status->setHeaderLabels({"Type", "Data (Hex)"});
    LV_Status->setColumnWidth(0, 140);
    LV_Status->header()->setStretchLastSection(true);
    LV_Status->setRootIsDecorated(false);
    LV_Status->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Status->setSelectionBehavior(QAbstractItemView::SelectRows);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    BTN_UpdateStatus = new QPushButton("Update", Panel1);
    BTN_UpdateStatus->setObjectName("BTN_UpdateStatus");
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(BTN_UpdateStatus);
    connect(BTN_UpdateStatus, &QPushButton::clicked, this, [this] { BTN_UpdateStatusClick(); });

    SB_Status = new QStatusBar(this);
    SB_Status->setObjectName("SB_Status");
    inputPanel_ = new QLabel(SB_Status);
    inputPanel_->setObjectName("SB_Status_Panel0");
    inputPanel_->setFixedWidth(70);
    updatePanel_ = new QLabel(kNotUpdated, SB_Status);
    updatePanel_->setObjectName("SB_Status_Panel1");
    SB_Status->addWidget(inputPanel_);
    SB_Status->addWidget(updatePanel_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(Label1);
    layout->addWidget(LV_Status, 1);
    layout->addWidget(Panel1);
    layout->addWidget(SB_Status);
    resize(792, 229);
}

void TMetaData::SetDevice(std::optional<int> deviceType)
{
    deviceType_ = deviceType;
    LV_Status->clear();
    updatePanel_->setText(kNotUpdated);
}

void TMetaData::SetStatusText(const std::string& text)
{
    inputPanel_->setText(QString::fromStdString(text));
}

void TMetaData::BTN_UpdateStatusClick()
{
    if (!engine_ || !engine_->GrabWorkersExist())
        return;
    if (!deviceType_ || !HasLinkStatus(*deviceType_)) {
        if (UiPrompts* prompts = CurrentUiPrompts())
            prompts->showMessage(PromptIcon::Error, "Link status is not available for this type of grabber");
        return;
    }
    updatePanel_->setText("Last Update: " + TimeText());
    LV_Status->clear();
    for (const StatusRow& row : ReadLinkStatus(engine_->VideoSourceHandle(), engine_->AudioSourceHandle()))
        new QTreeWidgetItem(LV_Status, {QString::fromStdString(row.caption), QString::fromStdString(row.text)});
}

}  // namespace trv::console
