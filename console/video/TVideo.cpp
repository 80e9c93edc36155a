#include "console/video/TVideo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

#include "console/forms/Application.h"
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/loader/ImageLoader.h"
#include "console/settings/Autoconfig.h"
#include "console/video/RenderControl.h"
#include "engine/core/GenericThread.h"
#include "engine/display/DisplayThread.h"
#include "engine/records/DisplayState.h"
#include "engine/save/SaverThread.h"
#include "engine/trvcore/TRVCore.h"

namespace trv::console {

TVideo::TVideo(TRVCore* core, QWidget* parent) : QWidget(parent), core_(core), events_(new EventTable(this))
{
    setObjectName("Video");
    SetTag(this, 1);
    setWindowTitle("TRV Console");
    setMinimumSize(780, 500);
    resize(772, 473);
    BuildControls();
}

TVideo::~TVideo()
{
    DetachEngine();
    autoconfig_.reset();
    delete render_;
    render_ = nullptr;
    if (shutdown_)
        shutdown_();
}

void TVideo::BuildControls()
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    TS_Tabs = MakeControl<QTabBar>(this, "TS_Tabs");
    TS_Tabs->addTab("Live Preview");
    TS_Tabs->setExpanding(false);
    rows->addWidget(TS_Tabs);

    Panel1 = MakePanel(this, "Panel1", PanelAlign::Top);
    Panel1->setFixedHeight(34);
    auto* tools = new QHBoxLayout(Panel1);
    tools->setContentsMargins(4, 2, 4, 2);
    BTN_Single = MakeControl<QPushButton>(Panel1, "BTN_Single");
    BTN_Single->setText("Snapshot");
    BTN_Single->setEnabled(false);
    BTN_SaveSnap = MakeControl<QPushButton>(Panel1, "BTN_SaveSnap");
    BTN_SaveSnap->setText("Save as ...");
    BTN_SaveSnap->setEnabled(false);
    PNL_Scale = MakePanel(Panel1, "PNL_Scale", PanelAlign::None);
    auto* scale = new QHBoxLayout(PNL_Scale);
    scale->setContentsMargins(0, 0, 0, 0);
    CB_Scaling = MakeControl<QCheckBox>(PNL_Scale, "CB_Scaling", 1);
    CB_Scaling->setText("Fit to window");
    CB_Scaling->setChecked(true);
    CB_Scaling->setToolTip("Check to scale video to fit into the video area");
    CB_LockAspect = MakeControl<QCheckBox>(PNL_Scale, "CB_LockAspect", 1);
    CB_LockAspect->setText("Lock Aspect ratio");
    CB_LockAspect->setChecked(true);
    CB_LockAspect->setToolTip("Check to retain aspect ratio");
    scale->addWidget(CB_Scaling);
    scale->addWidget(CB_LockAspect);
    PNL_LiveMode = MakePanel(Panel1, "PNL_LiveMode", PanelAlign::None);
    auto* modes = new QHBoxLayout(PNL_LiveMode);
    modes->setContentsMargins(0, 0, 0, 0);
    RB_LiveVideo = MakeControl<QRadioButton>(PNL_LiveMode, "RB_LiveVideo");
    RB_LiveVideo->setText("Live Video");
    RB_LiveVideo->setChecked(true);
    RB_PixelAnalysis = MakeControl<QRadioButton>(PNL_LiveMode, "RB_PixelAnalysis", -1);
    RB_PixelAnalysis->setText("Pixel Analysis");
    RB_ErrorCumulation = MakeControl<QRadioButton>(PNL_LiveMode, "RB_ErrorCumulation", -2);
    RB_ErrorCumulation->setText("Accumulated Errors");
    for (QRadioButton* r : {RB_LiveVideo, RB_PixelAnalysis, RB_ErrorCumulation}) {
        r->setEnabled(false);
        modes->addWidget(r);
    }
    BTN_Close = MakeControl<QPushButton>(Panel1, "BTN_Close");
    BTN_Close->setText("Close");
    BTN_Close->setVisible(false);
    tools->addWidget(BTN_Single);
    tools->addWidget(BTN_SaveSnap);
    tools->addWidget(PNL_Scale);
    tools->addWidget(PNL_LiveMode);
    tools->addStretch(1);
    tools->addWidget(BTN_Close);
    rows->addWidget(Panel1);

    SC_SnapShots = MakeControl<QScrollArea>(this, "SC_SnapShots");
    SC_SnapShots->setVisible(false);
    rows->addWidget(SC_SnapShots, 1);

    SC_Live = MakeControl<QScrollArea>(this, "SC_Live");
    SC_Live->setFrameShape(QFrame::NoFrame);
    SC_Live->setWidgetResizable(false);
    liveArea_ = new QWidget;
    liveArea_->setObjectName("LiveArea");
    SC_Live->setWidget(liveArea_);
    SC_Live->viewport()->installEventFilter(this);
    rows->addWidget(SC_Live, 1);
    render_ = new RenderControl(liveArea_);
    render_->setGeometry(0, 0, 1024, 768);
    render_->setVisible(false);

    SB_Status = MakeControl<QStatusBar>(this, "SB_Status", -3);
    SB_Status->setSizeGripEnabled(false);
    const int widths[3] = {37, 275, 50};
    for (int i = 0; i < 3; ++i) {
        statusPanels_[i] = new QLabel(SB_Status);
        statusPanels_[i]->setObjectName(QString("SB_Status_Panel%1").arg(i));
        statusPanels_[i]->setMinimumWidth(widths[i]);
        SB_Status->addWidget(statusPanels_[i], i == 2 ? 1 : 0);
    }
    statusPanels_[2]->setText("Capture inactive");
    rows->addWidget(SB_Status);

    events_->add(CB_Scaling, FormEvent::Click, Handler(this, &TVideo::CB_ScalingClick));
    events_->add(CB_LockAspect, FormEvent::Click, Handler(this, &TVideo::CB_LockAspectClick));
}

void TVideo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TVideo::FormShow()
{
    autoconfig_ = Autoconfig::ForForm(this);
    errorDisplayDelay_ = Autoconfig::ReadProgramInteger("ErrorDisplayDelay", 15);
    RescaleVideo();
}

bool TVideo::FormCloseQuery()
{
    if (core_ && core_->sharedResourcesInUse.load()) {
        ShowError("Can't close - Shared resources still in use");
        return false;
    }
    return true;
}

void TVideo::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The first form is the application's main window: closing it ends the console.
    event->accept();
    EndApplication();
}

bool TVideo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SC_Live->viewport() && event->type() == QEvent::Resize)
        SC_LiveResize(SC_Live);
    return QWidget::eventFilter(watched, event);
}

void TVideo::AttachEngine()
{
    DisplayThread* display = core_ ? core_->Display() : nullptr;
    if (!display)
        return;
    display->SetRenderWindowClosure([this](std::function<void()> repaint) { OnRenderWindowRequest(repaint); });
    display->SetSizeClosure([this](int32_t w, int32_t h) { OnDisplaySize(w, h); });
}

void TVideo::DetachEngine()
{
    DisplayThread* display = core_ ? core_->Display() : nullptr;
    if (!display)
        return;
    display->SetRenderWindowClosure(nullptr);
    display->SetSizeClosure(nullptr);
    if (listenerRegistered_)
        if (GenericThread* thread = display->Thread())
            thread->RemoveStateListener(&TVideo::OnDisplayStatus, this);
    listenerRegistered_ = false;
    // No late picture may reach the control once it is gone.
    display->Graph().ReleaseAll();
    display->SetRenderWindow(nullptr);
    if (render_)
        render_->SetPaint(nullptr);
}

void TVideo::PrepareForOpen()
{
    if (listenerRegistered_)
        return;
    if (DisplayThread* display = core_ ? core_->Display() : nullptr) {
        display->AddStateListener(&TVideo::OnDisplayStatus, this, ~uint64_t{0});
        listenerRegistered_ = true;
    }
}

void TVideo::SetReferenceListClosure(std::function<void()> closure)
{
    referenceListClosure_ = std::move(closure);
}

void TVideo::RefreshSnapshotTabs()
{
    const int previous = TS_Tabs->currentIndex();
    QStringList names{"Live Preview"};
    if (core_) {
        const QString all = QString::fromStdString(core_->GetSnapshotNames("", ""));
        for (const QString& line : all.split("\r\n", Qt::SkipEmptyParts))
            names << line;
    }
    const QSignalBlocker quiet(TS_Tabs);
    while (TS_Tabs->count() > names.size())
        TS_Tabs->removeTab(TS_Tabs->count() - 1);
    for (int i = 0; i < names.size(); ++i) {
        if (i < TS_Tabs->count())
            TS_Tabs->setTabText(i, names[i]);
        else
            TS_Tabs->addTab(names[i]);
    }
    TS_Tabs->setCurrentIndex(previous >= 0 && previous < TS_Tabs->count() ? previous : TS_Tabs->count() - 1);
    if (referenceListClosure_)
        referenceListClosure_();
}

std::string TVideo::LoadImageFile(const std::string& fileName)
{
    SaverThread* saver = core_ ? core_->Saver() : nullptr;
    Prompts* prompts = CurrentPrompts();
    if (!saver || !prompts)
        return {};
    const std::string name = LoadImageSnapshot(fileName, *core_, *saver, loadCounter_, *prompts);
    if (name.empty())
        return {};
    RefreshSnapshotTabs();
    return name;
}

void TVideo::OnRenderWindowRequest(std::function<void()> repaint)
{
    render_->SetPaint(std::move(repaint));
    if (DisplayThread* display = core_ ? core_->Display() : nullptr)
        display->SetRenderWindow(render_);
}

void TVideo::OnDisplaySize(int32_t width, int32_t height)
{
    videoWidth_ = width;
    videoHeight_ = height;
    RescaleVideo();
}

void TVideo::OnDisplayStatus(void* data, const std::string&, uint64_t, uint64_t state)
{
    auto* self = static_cast<TVideo*>(data);
    // Live video shows the render control; the messages for the other
    // states belong to the status panels over it.
    if (state == DISPLAY_STATE_VIDEO && self->lastShownState_ != state) {
        self->lastShownState_ = state;
        self->render_->setVisible(true);
    }
}

void TVideo::RescaleVideo()
{
    QSize client = SC_Live->viewport()->size();
    int width = videoWidth_, height = videoHeight_;
    if (CB_Scaling->isChecked()) {
        if (!CB_LockAspect->isChecked()) {
            width = client.width();
            height = client.height();
        } else if (videoWidth_ <= 0 || videoHeight_ <= 0) {
            // No picture size to keep the ratio of: the control stays as it is.
            return;
        } else if (static_cast<double>(client.width()) / videoWidth_ >
                   static_cast<double>(client.height()) / videoHeight_) {
            height = client.height();
            width = static_cast<int>(static_cast<int64_t>(client.height()) * videoWidth_ / videoHeight_);
        } else {
            width = client.width();
            height = static_cast<int>(static_cast<int64_t>(client.width()) * videoHeight_ / videoWidth_);
        }
    }
    render_->setGeometry(0, 0, width, height);
    liveArea_->resize(std::max(width, client.width()), std::max(height, client.height()));
}

void TVideo::CB_ScalingClick(QObject*)
{
    CB_LockAspect->setEnabled(CB_Scaling->isChecked());
    RescaleVideo();
}

void TVideo::CB_LockAspectClick(QObject*)
{
    RescaleVideo();
}

void TVideo::SC_LiveResize(QObject*)
{
    RescaleVideo();
}

}  // namespace trv::console
