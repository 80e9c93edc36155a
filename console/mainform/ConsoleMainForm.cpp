// The control window's frame: layout, menus, status bar, timers, the window's
// height and focus, the tabs and the menu commands.
#include <optional>

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "console/forms/Application.h"
#include "console/forms/ClassColors.h"
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/forms/ScreenSaver.h"
#include "console/forms/TTabControl.h"
#include "console/mainform/CompareTab.h"
#include "console/mainform/CropTab.h"
#include "console/mainform/LvdsTab.h"
#include "console/mainform/OwnerDrawPanel.h"
#include "console/mainform/RecordTab.h"
#include "console/mainform/TConsoleMainForm.h"
#include "console/preferences/TPreferences.h"
#include "console/settings/Autoconfig.h"
#include "console/about/AboutForm.h"
#include "console/edid/TEDID_Edit.h"
#include "console/eventlog/TEventLog.h"
#include "console/linkstatus/MetaDataUnit.h"
#include "console/video/TVideo.h"
#include "console/mainform/ControlEngine.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/core/CoreNotify.h"

namespace trv::console {

// The order matters. The status bar must exist before SetClientHeight reads its height, and the
// timers start before the form registers itself in forms_ and attaches its status listener and
// notification handler.
TConsoleMainForm::TConsoleMainForm(ControlWindowEngines engines, ConsoleForms& forms,
                                   std::unique_ptr<ScreenSaver> screenSaver, QWidget* parent)
    : QMainWindow(parent),
      engines_(engines),
      engine_(engines.window),
      forms_(forms),
      screenSaver_(std::move(screenSaver)),
      events_(new EventTable(this))
{
    setObjectName("ConsoleMainForm");
    SetTag(this, 1);
    setWindowTitle("TRV Console - Controls");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    BuildControls();
    BuildMenus();
    BuildStatusBar();
    SetClientHeight(kClientHeight);

    // The interval follows the desktop's screen-saver time-out when it can be read.
    ScrDisableTimer = new QTimer(this);
    ScrDisableTimer->setObjectName("ScrDisableTimer");
    // With no readable screen-saver time-out, the interval helper gets nullopt.
    ScrDisableTimer->setInterval(
        ScreenSaverTimerInterval(screenSaver_ ? screenSaver_->TimeoutSeconds() : std::nullopt));
    connect(ScrDisableTimer, &QTimer::timeout, this, [this] { ScrDisableTimerTimer(); });
    ScrDisableTimer->start();
    StatusUpdate = new QTimer(this);
    StatusUpdate->setObjectName("StatusUpdate");
    // Every 250 ms, status panel 0 repaints (which queues a buffer gauge refresh) and the end of
    // an analyser export is checked.
    StatusUpdate->setInterval(250);
    connect(StatusUpdate, &QTimer::timeout, this, [this] { StatusUpdateTimer(); });
    StatusUpdate->start();

    forms_.main = this;
    // DetachEngineCallbacks clears this closure again before the engine stops.
    if (forms_.video)
        forms_.video->SetReferenceListClosure([this] { compare_->RefreshReferenceList(); });
    if (ConsoleStatus* status = GetConsoleStatus())
        status->AddListener(&TConsoleMainForm::OnConsoleStatusChanged, this);
    engine_.RegisterMessageHandler(static_cast<int32_t>(WM_CORE_NOTIFY), &TConsoleMainForm::OnCoreNotify, this);
    show();
}

// FormDestroy runs while the form's members still exist.
TConsoleMainForm::~TConsoleMainForm()
{
    FormDestroy();
}

void TConsoleMainForm::BuildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName("Client");
    setCentralWidget(central);
    auto* rows = new QVBoxLayout(central);
    rows->setContentsMargins(4, 4, 4, 2);

    auto* top = new QHBoxLayout;
    LB_DevOpenName = MakeControl<QLabel>(central, "LB_DevOpenName");
    // Device and input names run longer than the room beside Close.
    LB_DevOpenName->setWordWrap(true);
    ShowOpenDeviceName("No Device Open");
    LB_DevOpenName->setEnabled(false);
    BTN_Close = MakeControl<QPushButton>(central, "BTN_Close");
    BTN_Close->setText("Close");
    BTN_Close->setToolTip("Closes capture board and returns to device and input selection");
    BTN_Close->setEnabled(false);
    top->addWidget(LB_DevOpenName, 1);
    top->addWidget(BTN_Close);
    rows->addLayout(top);
    LB_VideoFormat = MakeControl<QLabel>(central, "LB_VideoFormat");
    LB_VideoFormat->setText("-");
    LB_VideoFormat->setAlignment(Qt::AlignCenter);
    QFont bold = LB_VideoFormat->font();
    bold.setBold(true);
    bold.setPointSize(10);
    LB_VideoFormat->setFont(bold);
    rows->addWidget(LB_VideoFormat);

    // This panel, holding the device list and the Open/Update buttons, and TC_Tabs below it take
    // turns being visible: the panel while no device is open, the tabs once one is.
    PNL_DevNotOpen = MakePanel(central, "PNL_DevNotOpen", PanelAlign::Client);
    auto* devRows = new QVBoxLayout(PNL_DevNotOpen);
    devRows->setContentsMargins(0, 0, 0, 0);
    GBOX_DevList = MakeControl<QGroupBox>(PNL_DevNotOpen, "GBOX_DevList");
    GBOX_DevList->setTitle(" Select Device and Input ");
    // The trailing stretch keeps the device radios packed at the top. BuildDeviceList inserts its
    // widgets above it.
    devList_ = new QVBoxLayout(GBOX_DevList);
    devList_->setContentsMargins(4, 8, 4, 0);
    devList_->setSpacing(0);
    devList_->addStretch(1);
    devRows->addWidget(GBOX_DevList, 1);
    PNL_OpenDev = MakePanel(PNL_DevNotOpen, "PNL_OpenDev", PanelAlign::Bottom);
    auto* openRows = new QVBoxLayout(PNL_OpenDev);
    openRows->setContentsMargins(0, 4, 0, 0);
    LB_OpenMessage = MakeControl<QLabel>(PNL_OpenDev, "LB_OpenMessage");
    LB_OpenMessage->setAlignment(Qt::AlignCenter);
    LB_OpenMessage->setWordWrap(true);
    SetTextColor(LB_OpenMessage, clRed);
    openRows->addWidget(LB_OpenMessage);
    auto* buttons = new QHBoxLayout;
    BTN_UpdateFW = MakeControl<QPushButton>(PNL_OpenDev, "BTN_UpdateFW");
    BTN_UpdateFW->setText("Update");
    BTN_UpdateFW->setEnabled(false);
    BTN_OpenDev = MakeControl<QPushButton>(PNL_OpenDev, "BTN_OpenDev");
    BTN_OpenDev->setText("Open");
    BTN_OpenDev->setEnabled(false);
    buttons->addWidget(BTN_UpdateFW);
    buttons->addStretch(1);
    buttons->addWidget(BTN_OpenDev);
    openRows->addLayout(buttons);
    devRows->addWidget(PNL_OpenDev);
    rows->addWidget(PNL_DevNotOpen, 1);

    TC_Tabs = MakeControl<TTabControl>(central, "TC_Tabs");
    TC_Tabs->SetTabTexts({"Record", "Frame Compare", "LVDS"});
    TC_Tabs->setVisible(false);
    TC_Tabs->setEnabled(false);
    // The changing hook lets TC_TabsChanging veto a switch while a recording or compare runs.
    TC_Tabs->Tabs()->changing = [this] { return TC_TabsChanging(); };
    connect(TC_Tabs->Tabs(), &QTabBar::currentChanged, this, [this](int) { TC_TabsChange(TC_Tabs); });
    // All four pages share one page area. TC_TabsChange shows one of them and hides the rest.
    record_ = new RecordTab(TC_Tabs->PageArea(), *events_, engines_.record, forms_,
                            [this](const QString& note) { ShowStatusNote(note); });
    compare_ = new CompareTab(TC_Tabs->PageArea(), *events_, engines_.compare, forms_);
    lvds_ = new LvdsTab(TC_Tabs->PageArea(), *events_, engines_.lvds, forms_);
    crop_ = new CropTab(TC_Tabs->PageArea(), *events_, engines_.crop);
    for (QWidget* page : std::initializer_list<QWidget*>{record_, compare_, lvds_, crop_})
        TC_Tabs->AddPage(page);
    rows->addWidget(TC_Tabs, 1);

    events_->Add(BTN_OpenDev, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_OpenDevClick));
    events_->Add(BTN_Close, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_CloseClick));
    events_->Add(BTN_UpdateFW, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_UpdateFWClick));
}

void TConsoleMainForm::BuildMenus()
{
    auto action = [this](QMenu* menu, const char* name, const char* text) {
        auto* a = MakeControl<QAction>(this, name);
        a->setText(text);
        menu->addAction(a);
        return a;
    };
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    Exit1 = action(file, "Exit1", "Exit");
    Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    QMenu* tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("Tools1");
    EDIDEditor1 = action(tools, "EDIDEditor1", "EDID Editor ...");
    MetaData1 = action(tools, "MetaData1", "Link Status ...");
    EventLog1 = action(tools, "EventLog1", "Event Log ...");
    tools->addSeparator();
    Preferences1 = action(tools, "Preferences1", "Preferences");
    tools->addSeparator();
    QuorvelExport = action(tools, "QuorvelExport", "Quorvel Export");
    // These tool actions stay disabled until ApplyDeviceType enables them for the opened device's
    // type.
    for (QAction* a : {EDIDEditor1, MetaData1, EventLog1, QuorvelExport})
        a->setEnabled(false);
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("Help1");
    About1 = action(help, "About1", "About");

    events_->Add(Exit1, FormEvent::Click, Handler(this, &TConsoleMainForm::Exit1Click));
    events_->Add(EDIDEditor1, FormEvent::Click, Handler(this, &TConsoleMainForm::EDIDEditor1Click));
    events_->Add(MetaData1, FormEvent::Click, Handler(this, &TConsoleMainForm::MetaData1Click));
    events_->Add(EventLog1, FormEvent::Click, Handler(this, &TConsoleMainForm::EventLog1Click));
    events_->Add(Preferences1, FormEvent::Click, Handler(this, &TConsoleMainForm::Preferences1Click));
    events_->Add(QuorvelExport, FormEvent::Click, Handler(this, &TConsoleMainForm::QuorvelExportClick));
    events_->Add(About1, FormEvent::Click, Handler(this, &TConsoleMainForm::About1Click));
}

void TConsoleMainForm::BuildStatusBar()
{
    STB_MainStatus = MakeControl<QStatusBar>(this, "STB_MainStatus");
    STB_MainStatus->setSizeGripEnabled(false);
    // Panel 0 is painted by STB_MainStatusDrawPanel. Panels 1 and 2 take the long and short status
    // texts from OnConsoleStatusChanged, and panel 2 takes the remaining width.
    statusPanel0_ = new OwnerDrawPanel(STB_MainStatus);
    statusPanel0_->setObjectName("STB_MainStatus_Panel0");
    statusPanel0_->setFixedWidth(47);
    statusPanel0_->draw = [this](QPainter& p, const QRect& r) { STB_MainStatusDrawPanel(p, r); };
    statusPanel1_ = new QLabel(STB_MainStatus);
    statusPanel1_->setObjectName("STB_MainStatus_Panel1");
    statusPanel1_->setFixedWidth(175);
    statusPanel2_ = new QLabel(STB_MainStatus);
    statusPanel2_->setObjectName("STB_MainStatus_Panel2");
    statusPanel2_->setMinimumWidth(50);
    STB_MainStatus->addWidget(statusPanel0_);
    STB_MainStatus->addWidget(statusPanel1_);
    STB_MainStatus->addWidget(statusPanel2_, 1);
    setStatusBar(STB_MainStatus);
    // When a note from ShowStatusNote expires, the message becomes empty and the note's tooltip is
    // cleared with it.
    connect(STB_MainStatus, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            STB_MainStatus->setToolTip(QString());
    });
}

void TConsoleMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show, not each time the window is shown again.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

// "Please wait..." stays until BuildDeviceList replaces it. The record tab's change handlers run
// once so its folder and file fields show their state.
void TConsoleMainForm::FormShow()
{
    ShowDevicePanel("Please wait...", false, false);
    autoconfig_ = Autoconfig::ForForm(this);
    record_->ED_BatchSaveFolderChange(nullptr);
    record_->ED_BatchSaveFileChange(nullptr);
    if (ConsoleStatus* status = GetConsoleStatus())
        status->Set(CONSOLE_STATE_SEARCHING);
}

void TConsoleMainForm::FormDestroy()
{
    // The store saves the tagged controls and the window's place.
    autoconfig_.reset();
    for (QRadioButton* r : inputRadios_)
        delete r;
    for (QRadioButton* r : deviceRadios_)
        delete r;
    // The vectors are cleared so no pointer to a deleted radio stays behind.
    inputRadios_.clear();
    deviceRadios_.clear();
}

void TConsoleMainForm::ShowStatusNote(const QString& text)
{
    // In place of the panels for a while; a long text shows whole in the tooltip.
    STB_MainStatus->showMessage(text, kStatusNoteMs);
    STB_MainStatus->setToolTip(text);
}

void TConsoleMainForm::ShowOpenDeviceName(const QString& text)
{
    LB_DevOpenName->setText(text);
    // A name without a blank to wrap at still shows whole here.
    LB_DevOpenName->setToolTip(text);
}

// The panel is always made visible. Callers choose its parts: "Please wait..." with neither part,
// the no-devices message with buttons only, and the ready state with both.
void TConsoleMainForm::ShowDevicePanel(const QString& caption, bool list, bool buttons)
{
    PNL_DevNotOpen->setVisible(true);
    SetPanelCaption(PNL_DevNotOpen, caption);
    GBOX_DevList->setVisible(list);
    PNL_OpenDev->setVisible(buttons);
}

// resizeAllowed_ is raised only for the span of this call. For example, if the status bar's hint
// is 20 and height is 20, the client area is hidden and the window becomes menu height plus 20.
void TConsoleMainForm::SetClientHeight(int height)
{
    resizeAllowed_ = true;
    if (FormCanResize()) {
        // Only the status bar stays when the client area is no taller than it.
        bool collapsed = height <= STB_MainStatus->sizeHint().height();
        centralWidget()->setVisible(!collapsed);
        int menu = menuBar()->sizeHint().height();
        int client = collapsed ? STB_MainStatus->sizeHint().height() : height;
        setFixedSize(kClientWidth, menu + client);
    }
    resizeAllowed_ = false;
}

void TConsoleMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FormActivate();
        else
            FormDeactivate();
    }
}

// Collapses to the status bar only when a device is open (device panel hidden) and the
// auto-minimize preference is set.
void TConsoleMainForm::FormDeactivate()
{
    if (!PNL_DevNotOpen->isVisible() && forms_.preferences && forms_.preferences->GetAutoMinimize())
        SetClientHeight(STB_MainStatus->sizeHint().height());
}

// Activation always restores the full height and, while the list shows, focuses the remembered
// device.
void TConsoleMainForm::FormActivate()
{
    if (PNL_DevNotOpen->isVisible() && selection_.rememberedDeviceRadio)
        selection_.rememberedDeviceRadio->setFocus();
    SetClientHeight(kClientHeight);
}

// The two label panels are repainted along with panel 0 so the whole bar refreshes on each timer
// tick.
void TConsoleMainForm::STB_MainStatusDrawPanel(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, ToQColor(clBtnFace));
    statusPanel1_->update();
    statusPanel2_->update();
    // The gauge follows right after this paint: a progress bar repaints at
    // once when its value changes, and a paint inside this one would find
    // this painter still active on the window.
    QMetaObject::invokeMethod(
        this, [this] { RefreshBufferGauge(); }, Qt::QueuedConnection);
}

// When the engine reports no buffer use, the gauge keeps its last value.
void TConsoleMainForm::RefreshBufferGauge()
{
    if (const std::optional<BufferUse> use = engine_.ReadBufferUse())
        record_->ShowBufferUse(use->fill, use->capacity);
}

void TConsoleMainForm::StatusUpdateTimer()
{
    statusPanel0_->update();
    CheckAnalyserExportEnd();
}

void TConsoleMainForm::ScrDisableTimerTimer()
{
    if (screenSaver_)
        screenSaver_->Poke();
}

// Pages are matched by lower-cased text, not by index, because the tab list changes with the
// device type and the optional Crop tab. Unknown text leaves page visibility as it was.
void TConsoleMainForm::TC_TabsChange(QObject*)
{
    const QString text = TC_Tabs->SelectedText().toLower();
    QWidget* shown = nullptr;
    if (text == "record")
        shown = record_;
    else if (text == "frame compare")
        shown = compare_;
    else if (text == "lvds")
        shown = lvds_;
    else if (text == "crop")
        shown = crop_;
    if (!shown)
        return;
    for (QWidget* page : std::initializer_list<QWidget*>{record_, compare_, lvds_, crop_})
        page->setVisible(page == shown);
}

bool TConsoleMainForm::TC_TabsChanging()
{
    return !record_->IsRecording() && !compare_->CompareRuns();
}

// Setting an identical list does nothing and keeps the current tab. Any other list resets the
// selection to the first tab.
void TConsoleMainForm::SetTabs(const QStringList& tabs)
{
    if (TC_Tabs->TabTexts() == tabs)
        return;
    TC_Tabs->SetTabTexts(tabs);
    TC_Tabs->SetTabIndex(0);
    TC_TabsChange(TC_Tabs);
}

// Returning true also closes the device and ends the application. A refusal leaves everything
// open.
bool TConsoleMainForm::FormCloseQuery()
{
    if (engine_.SharedResourcesInUse()) {
        ShowError("Can't close - Shared resources still in use");
        return false;
    }
    engine_.CloseDevice();
    EndApplication();
    return true;
}

void TConsoleMainForm::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TConsoleMainForm::Exit1Click(QObject*)
{
    EndApplication();
}

void TConsoleMainForm::About1Click(QObject*)
{
    if (forms_.about)
        CurrentPrompts()->ShowModal(*forms_.about);
}

// A null window is ignored. A visible one is raised and un-minimized before being shown.
void TConsoleMainForm::ShowToolWindow(QWidget* window)
{
    if (!window)
        return;
    if (window->isVisible()) {
        window->raise();
        if (window->isMinimized())
            window->showNormal();
    }
    window->show();
}

void TConsoleMainForm::EDIDEditor1Click(QObject*)
{
    ShowToolWindow(forms_.edid);
}

void TConsoleMainForm::MetaData1Click(QObject*)
{
    ShowToolWindow(forms_.metaData);
}

void TConsoleMainForm::EventLog1Click(QObject*)
{
    ShowToolWindow(forms_.eventLog);
}

// Nothing is refreshed if the dialog is cancelled.
void TConsoleMainForm::Preferences1Click(QObject* sender)
{
    if (!forms_.preferences || CurrentPrompts()->ShowModal(*forms_.preferences) != QDialog::Accepted)
        return;
    // The colours may have changed: every field shows its state again.
    record_->ED_BatchSaveFolderChange(sender);
    record_->ED_BatchSaveFileChange(sender);
    // Each mask handler gets its own field as sender, since it uses the sender as the field that
    // changed. A field that cannot be found is skipped.
    for (const char* mask : {"ED_RMask", "ED_GMask", "ED_BMask"})
        if (QObject* field = FindControl<QObject>(compare_, mask))
            compare_->ED_RMaskChange(field);
    for (QObject* cell : lvds_->PinMapCells())
        lvds_->PinMapChange(cell);
    compare_->UpdateCompareControls();
}

// Status listener called with the form as data. Every state change refreshes both text panels and
// the record and compare controls.
void TConsoleMainForm::OnConsoleStatusChanged(void* data, int, const std::string& longText,
                                              const std::string& shortWord)
{
    auto* self = static_cast<TConsoleMainForm*>(data);
    self->statusPanel1_->setText(QString::fromStdString(longText));
    self->statusPanel2_->setText(QString::fromStdString(shortWord));
    self->record_->UpdateRecordControls();
    self->compare_->UpdateCompareControls();
}

}  // namespace trv::console
