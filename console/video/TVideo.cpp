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
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include "console/forms/Application.h"
#include "console/forms/ClassColors.h"
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/loader/ImageLoader.h"
#include "console/settings/Autoconfig.h"
#include "console/video/PreviewEngine.h"
#include "console/video/RenderControl.h"
#include "engine/records/DisplayState.h"
#include "engine/records/RecordFormat.h"

namespace trv::console {
namespace {

const char* const kColorSpaceNames[3] = {"RGB", "YCbCr 4:4:4", "YCbCr 4:2:2"};

struct MessageLook {
    uint64_t state;
    const char* caption;  // none: the logo
    TColor text, panel, frame, background;
};

// Colours are $00BBGGRR.
constexpr MessageLook kMessages[] = {
    {DISPLAY_STATE_PREVIEW_FAILED, "Preview failed", 0x0000E0, 0x000000, 0xFEFEFE, 0x000040},
    {DISPLAY_STATE_NO_SIGNAL, "No Signal", 0x00FEFE, 0x0000D0, 0x00FEFE, 0x0000A0},
    {DISPLAY_STATE_UNSTABLE, "Signal unstable", 0xFFFFFF, 0x008080, 0xFFFFFF, 0x008080},
    {DISPLAY_STATE_IDLE, nullptr, 0, 0, 0, 0xC0C0C0},
    {DISPLAY_STATE_BAD_COLOR_SPACE, "Unsupported color space", 0xFEFEFE, 0x008181, 0x00FEFE, 0x006060},
    {DISPLAY_STATE_PIXEL_CLOCK, "Pixel clock out of range", 0xFFFFFF, 0x008080, 0xFFFFFF, 0x008080},
};

QString Css(TColor color)
{
    return ToQColor(color).name();
}

// The status icons, by minus the status bar's Tag: capturing, capturing
// (blink), snapshot shown, capture inactive.
QPixmap StatusIcon(int index)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
        case 0:
            p.setBrush(QColor(0, 170, 0));
            p.setPen(QColor(0, 90, 0));
            p.drawEllipse(2, 2, 12, 12);
            break;
        case 1:
            p.setBrush(QColor(170, 255, 170));
            p.setPen(QColor(0, 90, 0));
            p.drawEllipse(2, 2, 12, 12);
            break;
        case 2:
            p.setBrush(QColor(70, 110, 200));
            p.setPen(QColor(20, 40, 100));
            p.drawRect(1, 3, 13, 10);
            p.setBrush(Qt::white);
            p.drawEllipse(5, 5, 6, 6);
            break;
        default:
            p.setBrush(QColor(160, 160, 160));
            p.setPen(QColor(90, 90, 90));
            p.drawRect(3, 3, 10, 10);
            break;
    }
    return icon;
}

int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

}  // namespace

TVideo::TVideo(PreviewEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine), events_(new EventTable(this))
{
    setObjectName("Video");
    SetTag(this, 1);
    setWindowTitle("TRV Console");
    setMinimumSize(780, 500);
    resize(772, 473);
    BuildControls();
    BuildMessagePanels();
    snapshotBitmap_ = std::make_unique<QImage>();
    StatusTimer = new QTimer(this);
    StatusTimer->setObjectName("StatusTimer");
    StatusTimer->setInterval(500);
    connect(StatusTimer, &QTimer::timeout, this, [this] {
        try {
            StatusTimerTimer();
        } catch (...) {
            ShowCurrentException();
        }
    });
    StatusTimer->start();
    SB_StatusDrawPanel();
}

TVideo::~TVideo()
{
    StatusTimer->stop();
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
    IMG_SnapShot = new QLabel;
    IMG_SnapShot->setObjectName("IMG_SnapShot");
    IMG_SnapShot->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Blank and white until a snapshot is drawn: a white background, not a
    // 64 MB picture of white pixels.
    IMG_SnapShot->setAutoFillBackground(true);
    QPalette white = IMG_SnapShot->palette();
    white.setColor(QPalette::Window, Qt::white);
    IMG_SnapShot->setPalette(white);
    IMG_SnapShot->resize(4096, 4096);
    SC_SnapShots->setWidget(IMG_SnapShot);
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

    events_->Add(BTN_Single, FormEvent::Click, Handler(this, &TVideo::BTN_SingleClick));
    events_->Add(BTN_SaveSnap, FormEvent::Click, Handler(this, &TVideo::BTN_SaveSnapClick));
    events_->Add(BTN_Close, FormEvent::Click, Handler(this, &TVideo::BTN_CloseClick));
    for (QRadioButton* r : {RB_LiveVideo, RB_PixelAnalysis, RB_ErrorCumulation})
        events_->Add(r, FormEvent::Click, Handler(this, &TVideo::ChangeMode));
    connect(TS_Tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        TS_Tabs->setCurrentIndex(index);
        try {
            TS_TabsClick(TS_Tabs);
        } catch (...) {
            ShowCurrentException();
        }
    });
    events_->Add(CB_Scaling, FormEvent::Click, Handler(this, &TVideo::CB_ScalingClick));
    events_->Add(CB_LockAspect, FormEvent::Click, Handler(this, &TVideo::CB_LockAspectClick));
}

void TVideo::BuildMessagePanels()
{
    PNL_MessagePanel = MakePanel(liveArea_, "PNL_MessagePanel", PanelAlign::None);
    PNL_MessagePanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PNL_MessagePanel->setLineWidth(2);
    PNL_MessagePanel->setAutoFillBackground(true);
    PNL_TextPanel = MakePanel(PNL_MessagePanel, "PNL_TextPanel", PanelAlign::None);
    PNL_TextPanel->resize(461, 101);
    PNL_TextPanel->setVisible(false);
    textLabel_ = new QLabel(PNL_TextPanel);
    textLabel_->setObjectName("SH_Message");
    textLabel_->setGeometry(0, 0, 461, 101);
    textLabel_->setAlignment(Qt::AlignCenter);
    QFont big("Times New Roman");
    big.setPixelSize(40);
    big.setBold(true);
    textLabel_->setFont(big);
    PNL_Logo = MakePanel(PNL_MessagePanel, "PNL_Logo", PanelAlign::None);
    PNL_Logo->resize(373, 109);
    PNL_Logo->setStyleSheet("QFrame#PNL_Logo { background: white; border: 1px solid grey; }");
    auto* label = MakeControl<QLabel>(PNL_Logo, "Label1");
    label->setText("TRV Console");
    QFont title("Tahoma");
    title.setPixelSize(25);
    title.setBold(true);
    label->setFont(title);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(0, 0, 373, 109);
    PNL_MessagePanel->setStyleSheet("QFrame#PNL_MessagePanel { background: " + Css(0xC0C0C0) + "; }");
    events_->Add(PNL_MessagePanel, FormEvent::Resize, Handler(this, &TVideo::PNL_MessagePanelResize));
}

void TVideo::PNL_MessagePanelResize(QObject*)
{
    for (QFrame* panel : {PNL_TextPanel, PNL_Logo})
        panel->move(PNL_MessagePanel->width() / 2 - panel->width() / 2,
                    PNL_MessagePanel->height() / 2 - panel->height() / 2);
}

void TVideo::ShowMessage(uint64_t state)
{
    for (const MessageLook& look : kMessages) {
        if (look.state != state)
            continue;
        if (look.caption) {
            textLabel_->setText(look.caption);
            PNL_TextPanel->setStyleSheet(QString("QFrame#PNL_TextPanel { background: %1; border: 4px solid %2; "
                                                 "border-radius: 4px; } QLabel { color: %3; background: transparent; }")
                                             .arg(Css(look.panel), Css(look.frame), Css(look.text)));
            PNL_TextPanel->setVisible(true);
            PNL_Logo->setVisible(false);
        } else {
            PNL_TextPanel->setVisible(false);
            PNL_Logo->setVisible(true);
        }
        PNL_MessagePanel->setStyleSheet("QFrame#PNL_MessagePanel { background: " + Css(look.background) + "; }");
        PNL_MessagePanel->setVisible(true);
        render_->setVisible(false);
        return;
    }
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
    PNL_MessagePanelResize(nullptr);
    autoconfig_ = Autoconfig::ForForm(this);
    errorDisplayDelay_ = Autoconfig::ReadProgramInteger("ErrorDisplayDelay", 15);
    RescaleVideo();
}

bool TVideo::FormCloseQuery()
{
    if (engine_.SharedResourcesInUse()) {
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
    if (!engine_.HasDisplay())
        return;
    PreviewClosures closures;
    closures.renderWindowRequest = [this](std::function<void()> repaint) { OnRenderWindowRequest(repaint); };
    closures.size = [this](int32_t w, int32_t h) { OnDisplaySize(w, h); };
    closures.snapshotAdded = [this] { RefreshSnapshotTabs(); };
    engine_.SetPreviewClosures(std::move(closures));
}

void TVideo::DetachEngine()
{
    if (!engine_.HasDisplay())
        return;
    engine_.SetPreviewClosures({});
    if (listenerRegistered_)
        engine_.RemoveDisplayListener(&TVideo::OnDisplayStatus, this);
    listenerRegistered_ = false;
    // No late picture may reach the control once it is gone.
    engine_.ReleasePreview();
    if (render_)
        render_->SetPaint(nullptr);
}

void TVideo::PrepareForOpen()
{
    if (listenerRegistered_)
        return;
    if (engine_.AddDisplayListener(&TVideo::OnDisplayStatus, this, ~uint64_t{0}))
        listenerRegistered_ = true;
}

void TVideo::SetReferenceListClosure(std::function<void()> closure)
{
    referenceListClosure_ = std::move(closure);
}

void TVideo::RefreshSnapshotTabs()
{
    const int previous = TS_Tabs->currentIndex();
    QStringList names{"Live Preview"};
    const QString all = QString::fromStdString(engine_.GetSnapshotNames("", ""));
    for (const QString& line : all.split("\r\n", Qt::SkipEmptyParts))
        names << line;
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
    if (TS_Tabs->currentIndex() != previous)
        TS_TabsClick(TS_Tabs);
    if (referenceListClosure_)
        referenceListClosure_();
}

std::string TVideo::LoadImageFile(const std::string& fileName)
{
    ImagingLender* imaging = engine_.Imaging();
    Prompts* prompts = CurrentPrompts();
    if (!imaging || !prompts)
        return {};
    const std::string name = LoadImageSnapshot(fileName, engine_.Snapshots(), *imaging, loadCounter_, *prompts);
    if (name.empty())
        return {};
    RefreshSnapshotTabs();
    return name;
}

void TVideo::OnRenderWindowRequest(std::function<void()> repaint)
{
    render_->SetPaint(std::move(repaint));
    engine_.SetRenderWindow(render_);
}

void TVideo::OnDisplaySize(int32_t width, int32_t height)
{
    videoWidth_ = width;
    videoHeight_ = height;
    RescaleVideo();
}

void TVideo::OnDisplayStatus(void* data, const std::string&, uint64_t changed, uint64_t state)
{
    auto* self = static_cast<TVideo*>(data);
    if (state == self->lastShownState_) {
        if (state == DISPLAY_STATE_VIDEO)
            self->statusCount_ = 0;
        return;
    }
    if (changed & DISPLAY_STATE_PREVIEW_FAILED) {
        self->lastShownState_ = state;
        self->ShowMessage(DISPLAY_STATE_PREVIEW_FAILED);
    }
    switch (state) {
        case DISPLAY_STATE_VIDEO:
            self->lastShownState_ = state;
            self->statusCount_ = 0;
            self->PNL_MessagePanel->setVisible(false);
            self->render_->setVisible(true);
            break;
        case DISPLAY_STATE_NO_SIGNAL:
            // The card measured the link as lost, so it is no dropout to ride
            // out: a frozen picture would show a signal that is not there.
            self->lastShownState_ = state;
            self->ShowMessage(state);
            break;
        case DISPLAY_STATE_BAD_COLOR_SPACE:
        case DISPLAY_STATE_IDLE:
        case DISPLAY_STATE_UNSTABLE:
            // A short dropout keeps the picture: only a lasting state is shown.
            if (++self->statusCount_ < self->errorDisplayDelay_)
                break;
            self->lastShownState_ = state;
            self->ShowMessage(state);
            break;
        case DISPLAY_STATE_PIXEL_CLOCK:
            self->ShowMessage(state);
            break;
        default:
            break;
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
    // The stream brings pictures of the control's size: drawn as they come.
    engine_.SetPreviewSize(width, height);
    liveArea_->resize(std::max(width, client.width()), std::max(height, client.height()));
    PNL_MessagePanel->setGeometry(8, 8, std::max(client.width() - 16, 0), std::max(client.height() - 16, 0));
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

void TVideo::SetSnapshotEnabled(bool enabled)
{
    BTN_Single->setEnabled(enabled);
}

void TVideo::SetModeButtonsEnabled(bool enabled)
{
    for (QRadioButton* r : {RB_LiveVideo, RB_PixelAnalysis, RB_ErrorCumulation})
        r->setEnabled(enabled);
}

const QImage& TVideo::SnapshotBitmap() const
{
    return *snapshotBitmap_;
}

uint32_t TVideo::YCbCrToRgb(int y, int cb, int cr)
{
    const int red = Clamp255((76288 * y + 117504 * cr - 16261376) >> 16);
    const int green = Clamp255((76288 * y - 13952 * cb - 34944 * cr + 5045760) >> 16);
    const int blue = Clamp255((76288 * y + 138624 * cb - 18962432) >> 16);
    return static_cast<uint32_t>(blue) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(red) << 16);
}

void TVideo::DrawSnapshot(const SnapshotDescriptor& snapshot, QImage& image)
{
    const int w = snapshot.width, h = snapshot.height;
    if (w <= 0 || h <= 0)
        return;
    image.fill(Qt::black);
    const std::size_t unit = snapshot.deep ? 2 : 1;
    // Deep components are little-endian words: their high byte is drawn.
    const std::size_t high = snapshot.deep ? 1 : 0;
    const std::size_t pixelBytes = 3 * unit;
    const std::size_t available = snapshot.pixels.size() / pixelBytes;
    const bool ycbcr = snapshot.colorSpace == 1 || snapshot.colorSpace == 2;
    const uint8_t* p = snapshot.pixels.data();
    for (int y = 0; y < h; ++y) {
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        if (first >= available)
            break;
        const int count = static_cast<int>(std::min<std::size_t>(w, available - first));
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const uint8_t* in = p + first * pixelBytes + high;
        for (int x = 0; x < count; ++x, in += pixelBytes) {
            const int c0 = in[0], c1 = in[unit], c2 = in[2 * unit];
            // RGB pixels are R, G, B; YCbCr ones Cr, Y, Cb.
            row[x] = 0xFF000000u | (ycbcr ? YCbCrToRgb(c1, c2, c0)
                                          : (static_cast<uint32_t>(c0) << 16) | (static_cast<uint32_t>(c1) << 8) |
                                                static_cast<uint32_t>(c2));
        }
    }
}

std::vector<FileFilter> TVideo::SaveFilters(const SnapshotDescriptor& snapshot, std::vector<int32_t>& codes)
{
    std::vector<FileFilter> filters;
    codes.clear();
    for (const RecordFormatInfo& format : RecordFormatsFor(snapshot.colorSpace != 0, snapshot.bitsPerPixel > 24)) {
        filters.push_back(FileFilter{std::string(format.filterText), {RecordFormatPattern(format)}});
        codes.push_back(format.code);
    }
    return filters;
}

void TVideo::TS_TabsClick(QObject*)
{
    const int tab = TS_Tabs->currentIndex();
    if (tab <= 0) {
        BTN_SaveSnap->setEnabled(false);
        BTN_Close->setVisible(false);
        SC_SnapShots->setVisible(false);
        SC_Live->setVisible(true);
        PNL_LiveMode->setVisible(true);
        PNL_Scale->setVisible(true);
        UpdateStatusTexts();
        return;
    }
    PNL_LiveMode->setVisible(false);
    SC_Live->setVisible(false);
    PNL_Scale->setVisible(false);
    SC_SnapShots->setVisible(true);
    BTN_Close->setVisible(true);
    const SnapshotDescriptor* snapshot = engine_.GetSnapshot(tab - 1);
    if (!snapshot)
        return;
    BTN_SaveSnap->setEnabled(true);
    const int w = std::max(snapshot->width, 1), h = std::max(snapshot->height, 1);
    *snapshotBitmap_ = QImage(w, h, QImage::Format_RGB32);
    if (snapshotBitmap_->isNull()) {
        ShowError(kTooManySnapshotsText);
        return;
    }
    DrawSnapshot(*snapshot, *snapshotBitmap_);
    IMG_SnapShot->setPixmap(QPixmap::fromImage(*snapshotBitmap_));
    IMG_SnapShot->resize(w, h);
    UpdateStatusTexts();
}

void TVideo::BTN_SingleClick(QObject*)
{
    engine_.RequestSnapshot();
}

void TVideo::BTN_SaveSnapClick(QObject*)
{
    const int index = TS_Tabs->currentIndex() - 1;
    SnapshotDescriptor* snapshot = index >= 0 ? engine_.GetSnapshot(index) : nullptr;
    Prompts* prompts = CurrentPrompts();
    if (!snapshot || !engine_.HasCaptureWorkers() || !prompts)
        return;
    FileRequest request;
    request.title = "Save Image as";
    if (snapshot->saved)
        request.fileName = snapshot->path;
    std::vector<int32_t> codes;
    request.filters = SaveFilters(*snapshot, codes);
    const std::optional<FileChoice> choice = prompts->ChooseSaveFile(request);
    if (!choice)
        return;
    // The list may have changed while the dialog was open.
    if (engine_.GetSnapshot(index) != snapshot)
        return;
    const int entry = choice->filterIndex;
    const int32_t code = entry >= 1 && entry <= static_cast<int>(codes.size()) ? codes[entry - 1] : codes.front();
    if (!engine_.SaveSnapshot(*snapshot, code, choice->path)) {
        // The record still names the file it really is in.
        ShowError("Failed to save image");
        return;
    }
    snapshot->path = choice->path;
    snapshot->saved = 1;
    const QString file = QString::fromStdString(choice->path).section('/', -1);
    const int dot = file.lastIndexOf('.');
    snapshot->name = (dot > 0 ? file.left(dot) : file).toStdString();
    RefreshSnapshotTabs();
    UpdateStatusTexts();
}

void TVideo::BTN_CloseClick(QObject*)
{
    const int tab = TS_Tabs->currentIndex();
    if (tab <= 0)
        return;
    engine_.DeleteSnapshot(tab - 1);
    RefreshSnapshotTabs();
    // A tab that kept its index now stands for the next snapshot.
    if (TS_Tabs->currentIndex() == tab)
        TS_TabsClick(TS_Tabs);
}

void TVideo::ChangeMode(QObject* sender)
{
    engine_.SetCompareMode(-TagOf(sender));
}

void TVideo::UpdateStatusTexts()
{
    if (!engine_.HasCaptureWorkers())
        return;
    const int tab = TS_Tabs->currentIndex();
    if (tab > 0) {
        const SnapshotDescriptor* snapshot = engine_.GetSnapshot(tab - 1);
        if (!snapshot)
            return;
        const int space = snapshot->colorSpace >= 0 && snapshot->colorSpace <= 2 ? snapshot->colorSpace : 0;
        statusPanels_[1]->setText(QString("%1 %2 x %3 - %4 bpp")
                                      .arg(kColorSpaceNames[space])
                                      .arg(snapshot->width)
                                      .arg(snapshot->height)
                                      .arg(snapshot->bitsPerPixel));
        statusPanels_[2]->setText(snapshot->saved ? QString::fromStdString(snapshot->path) : QString("<Not saved>"));
        SetTag(SB_Status, -2);
    } else {
        statusPanels_[1]->setText(QString::fromStdString(engine_.FormatText()));
        std::string rate = engine_.RateText();
        if (engine_.RecordMode())
            rate += " > " + engine_.SaverStatusText();
        statusPanels_[2]->setText(QString::fromStdString(rate));
        SetTag(SB_Status, 0);
    }
    SB_StatusDrawPanel();
}

void TVideo::StatusTimerTimer()
{
    if (!engine_.HasCaptureWorkers())
        return;
    int tag = -2;
    if (TS_Tabs->currentIndex() <= 0)
        tag = engine_.Capturing() ? (TagOf(SB_Status) == 0 ? -1 : 0) : -3;
    UpdateStatusTexts();
    SetTag(SB_Status, tag);
    SB_StatusDrawPanel();
}

void TVideo::SB_StatusDrawPanel()
{
    const int index = -TagOf(SB_Status);
    statusPanels_[0]->setPixmap(StatusIcon(index >= 0 && index <= 3 ? index : 0));
}

}  // namespace trv::console
