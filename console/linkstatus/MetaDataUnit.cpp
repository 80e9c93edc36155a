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
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/settings/Autoconfig.h"
#include "engine/trvcore/Descriptors.h"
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

TMetaData::TMetaData(LinkStatusSources& engine, QWidget* parent)
    : QWidget(parent, Qt::Window), events_(new EventTable(this)), engine_(engine)
{
    setObjectName("MetaData");
    SetTag(this, 1);
    setWindowTitle("Link Status");

    Label1 = MakeControl<QLabel>(this, "Label1");
    Label1->setText("Link status:");

    LV_Status = MakeControl<QTreeWidget>(this, "LV_Status");
    LV_Status->setColumnCount(2);
    LV_Status->setHeaderLabels({"Type", "Data (Hex)"});
    LV_Status->setColumnWidth(0, 140);
    // The data column takes its longest text (the sync details run past
    // the window's width) and the list scrolls sideways to it.
    LV_Status->header()->setStretchLastSection(false);
    LV_Status->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    LV_Status->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LV_Status->setRootIsDecorated(false);
    LV_Status->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Status->setSelectionBehavior(QAbstractItemView::SelectRows);

    Panel1 = MakePanel(this, "Panel1", PanelAlign::Bottom);
    BTN_UpdateStatus = MakeControl<QPushButton>(Panel1, "BTN_UpdateStatus");
    BTN_UpdateStatus->setText("Update");
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(BTN_UpdateStatus);
    events_->Add(BTN_UpdateStatus, FormEvent::Click, [this](QObject* sender) { BTN_UpdateStatusClick(sender); });

    SB_Status = MakeControl<QStatusBar>(this, "SB_Status");
    inputPanel_ = MakeControl<QLabel>(SB_Status, "SB_Status_Panel0");
    inputPanel_->setFixedWidth(70);
    updatePanel_ = MakeControl<QLabel>(SB_Status, "SB_Status_Panel1");
    updatePanel_->setText(kNotUpdated);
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

TMetaData::~TMetaData() = default;

void TMetaData::showEvent(QShowEvent* event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TMetaData::hideEvent(QHideEvent* event)
{
    FormHide();
    QWidget::hideEvent(event);
}

void TMetaData::FormShow()
{
    if (!config_)
        config_ = std::make_unique<Autoconfig>(this, true, 1, 1000, kConsoleStoreName, INITYPE_REGISTRY);
}

void TMetaData::FormHide()
{
    // Saves the placement.
    config_.reset();
}

void TMetaData::SetDevice(const DeviceDescriptor* device)
{
    deviceType_ = device ? std::optional<int>(device->deviceType) : std::nullopt;
    LV_Status->clear();
    updatePanel_->setText(kNotUpdated);
}

void TMetaData::SetStatusText(const std::string& text)
{
    inputPanel_->setText(QString::fromStdString(text));
}

void TMetaData::BTN_UpdateStatusClick(QObject*)
{
    if (!engine_.GrabWorkersExist())
        return;
    if (!deviceType_ || !HasLinkStatus(*deviceType_)) {
        ShowError("Link status is not available for this type of grabber");
        return;
    }
    updatePanel_->setText("Last Update: " + TimeText());
    LV_Status->clear();
    for (const StatusRow& row : ReadLinkStatus(engine_.VideoSourceHandle(), engine_.AudioSourceHandle())) {
        auto* item =
            new QTreeWidgetItem(LV_Status, {QString::fromStdString(row.caption), QString::fromStdString(row.text)});
        item->setToolTip(1, item->text(1));
    }
}

}  // namespace trv::console
