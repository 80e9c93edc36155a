/*
 * Builds the Event Log window and keeps its list in step with the event store held by
 * EventLogEngine. Refresh appends rows for events it has not yet read, with shownEvents_ marking
 * how far it has got. Rebuild clears the list and reads again from event 0 whenever a filter, time
 * mode or data option changes. A 500 ms timer calls Refresh while a capture runs. The grab
 * worker's notifications switch the buttons and start or stop that timer. Showing the window loads
 * the saved settings and applies them; hiding it saves them.
 */
#include "console/eventlog/TEventLog.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "console/eventlog/EventRows.h"
#include "console/eventlog/EventText.h"
#include "console/eventlog/PacketDecoders.h"
#include "console/eventlog/TextGrid.h"
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/settings/Autoconfig.h"

namespace trv::console {
namespace {

// Sets the Qt object name and, when tag is non-zero, passes the tag to SetTag. It returns the same
// pointer, so a widget can be created and named in one expression.
template <typename T>
T* Named(T* object, const char* name, int tag = 0)
{
    object->setObjectName(QString::fromLatin1(name));
    if (tag)
        SetTag(object, tag);
    return object;
}

// Replaces each CRLF pair with a single LF. A lone CR or LF is left unchanged.
QString FromCrLf(const std::string& text)
{
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

TEventLog::TEventLog(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // Config does not exist yet while the form is built, so nothing reached from BuildForm may use
    // it. ShowColumns, which does use it, first runs from showEvent.
    BuildForm();
    // Kept from hide to show, not at creation and destruction.
    Config = std::make_unique<Autoconfig>(this, false, 1, 1000, kConsoleStoreName, INITYPE_REGISTRY);
}

TEventLog::~TEventLog()
{
    // FormDestroy: the worker must not call into a window that is gone.
    if (engine_ && engine_->HasEventGrabber()) {
        // These are the five slots AttachEventGrabber fills. Each one is given a null callback.
        for (EventGrabSlot slot :
             {EventGrabSlot::CaptureStarted, EventGrabSlot::CaptureStartFailed, EventGrabSlot::CaptureStopped,
              EventGrabSlot::SourceOpened, EventGrabSlot::SourceReleased})
            engine_->SetEventGrabNotification(slot, nullptr);
    }
}

// Puts the controls panel on the left, the list and details in a splitter, and the status bar
// below. The popup menu is built before the grid because TextGrid takes it at construction.
void TEventLog::BuildForm()
{
    Named(this, "TEventLog", 1);
    setWindowTitle(QStringLiteral("Event Log"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(797, 423);
    // The minimum of 800 x 450 is that of the whole window with its frame.
    setMinimumSize(784, 411);

    events_ = new EventTable(this);
    // Wraps a member handler that takes a sender into the callable EventTable stores, so each
    // handler receives the control that fired it.
    const auto on = [this](void (TEventLog::*handler)(QObject*)) {
        return [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    auto* controls = MakePanel(this, "PNL_Controls", PanelAlign::Left);
    // At least as wide as designed, wider where the font needs it.
    controls->setMinimumWidth(141);
    auto* filters = Named(new QGroupBox(QStringLiteral(" Filters "), controls), "GBOX_Filters");
    CB_Show_IF = Named(new QCheckBox(QStringLiteral("Show Info Frames"), filters), "CB_Show_IF", 2);
    CB_Show_AV = Named(new QCheckBox(QStringLiteral("Show A/V Status"), filters), "CB_Show_AV", 2);
    CB_Show_GE = Named(new QCheckBox(QStringLiteral("Show Generic Events"), filters), "CB_Show_GE", 2);
    auto* filterLayout = new QVBoxLayout(filters);
    // All three filters start checked, and the settings store may restore other checks in
    // showEvent. A click on any of them relists through ChangeFilters.
    for (QCheckBox* box : {CB_Show_IF, CB_Show_AV, CB_Show_GE}) {
        box->setChecked(true);
        filterLayout->addWidget(box);
        events_->Add(box, FormEvent::Click, on(&TEventLog::ChangeFilters));
    }

    auto* startStop = MakePanel(controls, "PNL_StartStop", PanelAlign::Top);
    BTN_StopCapture = Named(new QPushButton(QStringLiteral("Stop event capture"), startStop), "BTN_StopCapture");
    BTN_StartCapture = Named(new QPushButton(QStringLiteral("Start event capture"), startStop), "BTN_StartCapture");
    // Both capture buttons start disabled and Stop is hidden. Only the OnCapture and OnSource
    // handlers enable Start or Stop again.
    BTN_StopCapture->setVisible(false);
    BTN_StopCapture->setEnabled(false);
    BTN_StartCapture->setEnabled(false);
    // Stop and Start share one zero-margin panel. The capture notifications switch which of the
    // two is shown, so the button seems to change in place.
    auto* startStopLayout = new QVBoxLayout(startStop);
    startStopLayout->setContentsMargins(0, 0, 0, 0);
    startStopLayout->addWidget(BTN_StopCapture);
    startStopLayout->addWidget(BTN_StartCapture);
    BTN_LoadBin = Named(new QPushButton(QStringLiteral("Load ..."), controls), "BTN_LoadBin");
    BTN_SaveBin = Named(new QPushButton(QStringLiteral("Save ..."), controls), "BTN_SaveBin");
    BTN_SaveBin->setToolTip(QStringLiteral("Shortcut: Ctrl+S"));
    BTN_SaveBin->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    events_->Add(BTN_StartCapture, FormEvent::Click, on(&TEventLog::BTN_StartCaptureClick));
    events_->Add(BTN_StopCapture, FormEvent::Click, on(&TEventLog::BTN_StopCaptureClick));
    events_->Add(BTN_LoadBin, FormEvent::Click, on(&TEventLog::BTN_LoadBinClick));
    events_->Add(BTN_SaveBin, FormEvent::Click, on(&TEventLog::BTN_SaveBinClick));
    auto* controlsLayout = new QVBoxLayout(controls);
    controlsLayout->addWidget(filters);
    controlsLayout->addWidget(startStop);
    controlsLayout->addWidget(BTN_LoadBin);
    controlsLayout->addWidget(BTN_SaveBin);
    controlsLayout->addStretch();

    // The list: header and grid in a horizontally scrolling area, rows
    // scrolled by the bar beside it.
    Panel1 = MakePanel(nullptr, "Panel1", PanelAlign::Client);
    SB_ListArea = Named(new QScrollArea(Panel1), "SB_ListArea");
    // The area never scrolls vertically itself. Rows scroll through SB_YScroll, which the grid is
    // given, and the area scrolls only sideways.
    SB_ListArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB_ListArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With a non-resizable widget, listContent_ keeps the size SB_ListAreaResize gives it, which
    // can be wider than the viewport.
    SB_ListArea->setWidgetResizable(false);
    listContent_ = new QWidget;
    SB_ListArea->setWidget(listContent_);
    SB_YScroll = Named(new QScrollBar(Qt::Vertical, Panel1), "SB_YScroll");
    SB_YScroll->setFocusPolicy(Qt::NoFocus);
    SB_YScroll->setRange(0, 50);
    // The header view needs a model to have sections. This model holds only horizontal header
    // captions, one column per shown list column.
    headerModel_ = new QStandardItemModel(0, 0, this);
    HC_Headers = Named(new QHeaderView(Qt::Horizontal, listContent_), "HC_Headers", 3);
    HC_Headers->setModel(headerModel_);
    HC_Headers->setSectionsMovable(true);
    HC_Headers->setSectionResizeMode(QHeaderView::Interactive);
    HC_Headers->setStretchLastSection(false);
    HC_Headers->setMinimumSectionSize(1);
    HC_Headers->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // These are the design widths. ShowColumns rebuilds the sections on every show at 80 pixels
    // each and then restores the saved widths over them.
    AddHeaderSection(QStringLiteral("Line"), 70);
    AddHeaderSection(QStringLiteral("Timestamp"), 70);
    AddHeaderSection(QStringLiteral("Type"), 70);
    AddHeaderSection(QStringLiteral("Data"), 208);
    auto* yScrollBox = new QVBoxLayout;
    yScrollBox->setContentsMargins(0, 19, 0, 19);
    yScrollBox->addWidget(SB_YScroll);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(SB_ListArea, 1);
    panelLayout->addLayout(yScrollBox);

    auto* decoders = MakePanel(nullptr, "PNL_Decoders", PanelAlign::Right, 2);
    auto* detailsLabel = Named(new QLabel(QStringLiteral("Details:"), decoders), "LB_Details");
    Details = Named(new QPlainTextEdit(decoders), "Details");
    Details->setReadOnly(true);
    Details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier New"), 8);
    // If Courier New is missing, the TypeWriter hint makes font matching fall back to a
    // fixed-pitch face.
    courier.setStyleHint(QFont::TypeWriter);
    Details->setFont(courier);
    auto* decodersLayout = new QVBoxLayout(decoders);
    decodersLayout->setContentsMargins(0, 0, 0, 0);
    decodersLayout->addWidget(detailsLabel);
    decodersLayout->addWidget(Details);

    auto* splitter = Named(new QSplitter(Qt::Horizontal), "Splitter1");
    splitter->addWidget(Panel1);
    splitter->addWidget(decoders);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The list gets the window width less the controls and details panels: 797 - 141 - 213 = 443
    // pixels. The details panel gets 213.
    splitter->setSizes({797 - 141 - 213, 213});

    auto* status = Named(new QStatusBar(this), "SB_Status");
    status->setSizeGripEnabled(false);
    const int widths[3] = {50, 100, 50};
    const char* texts[3] = {"Status", "Idle", ""};
    // Panels 0 to 2 are what PanelText and SetPanel index. Only panel 2 stretches, so capture
    // information takes the width left over.
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(QString::fromLatin1(texts[i]), status);
        panels_[i]->setObjectName(QStringLiteral("SB_Status_Panel%1").arg(i));
        panels_[i]->setMinimumWidth(widths[i]);
        status->addWidget(panels_[i], i == 2 ? 1 : 0);
    }

    auto* body = new QHBoxLayout;
    body->addWidget(controls);
    body->addWidget(splitter, 1);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addLayout(body, 1);
    form->addWidget(status);

    BuildPopupMenu();
    UpdateTimer = Named(new QTimer(this), "UpdateTimer");
    // Each 500 ms tick appends the events that arrived since the last tick.
    UpdateTimer->setInterval(500);
    connect(UpdateTimer, &QTimer::timeout, this, &TEventLog::UpdateTimerEV);

    // The grid lives inside listContent_ next to the header. It is given the popup menu, the
    // vertical bar it scrolls with, and the header whose sections lay out its columns.
    grid_ = Named(new TextGrid(listContent_, PopupMenu1, SB_YScroll, HC_Headers), "Grid");
    grid_->SetColumns(QStringLiteral("Line\r\nTimestamp\r\nType\r\nData"));
    // The row's data is the engine event index that Refresh stored, not the row number. With
    // filters on, the two differ.
    grid_->SetOnSelect([this](int row, uintptr_t data) { ShowEventDetails(row, data); });
    setTabOrder(grid_, CB_Show_IF);
    // The filter catches resizes of the grid, header and viewport, and wheel events over them.
    grid_->installEventFilter(this);
    HC_Headers->installEventFilter(this);
    SB_ListArea->viewport()->installEventFilter(this);

    // The form takes the mouse wheel over the whole list panel.
    Panel1->installEventFilter(this);
    // Only children that exist at this point get the filter. A widget added to Panel1 later would
    // not pass its wheel events to the form.
    for (QWidget* child : Panel1->findChildren<QWidget*>())
        child->installEventFilter(this);
    SB_ListAreaResize();
}

void TEventLog::BuildPopupMenu()
{
    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    QMenu* timestamp = PopupMenu1->addMenu(QStringLiteral("Timestamp"));
    // Makes a checkable, named action with the given tag and initial check state.
    const auto item = [this](QMenu* menu, const char* text, const char* name, int tag, bool checked) {
        QAction* a = Named(menu->addAction(QString::fromUtf8(text)), name, tag);
        a->setCheckable(true);
        a->setChecked(checked);
        return a;
    };
    POP_ShowTimestamp = item(timestamp, "Show Timestamp", "POP_ShowTimestamp", 3, true);
    timestamp->addSeparator();
    POP_TimeFromStart = item(timestamp, "Time from start", "POP_TimeFromStart", 3, true);
    POP_TimeFromPrevious = item(timestamp, "Time from previous", "POP_TimeFromPrevious", 4, false);
    timestamp->addSeparator();
    POP_ShowMilli = item(timestamp, "Show as milliseconds", "POP_ShowMilli", 3, true);
    POP_ShowHumanTime = item(timestamp, "Show as mins:secs.\u00b5secs", "POP_ShowHumanTime", 4, false);
    POP_ShowType = item(PopupMenu1, "Type", "POP_ShowType", 3, true);
    QMenu* data = Named(PopupMenu1->addMenu(QStringLiteral("Data")), "POP_Data", 3);
    POP_ShowRaw = item(data, "Show Data", "POP_ShowRaw", 0, true);
    data->addSeparator();
    POP_ShowRawOnly = item(data, "Show Raw Data only", "POP_ShowRawOnly", 3, false);
    POP_ShowDecoded = item(data, "Show Decoded Data if available", "POP_ShowDecoded", 3, true);

    // Each pair becomes an exclusive group: checking one clears the other, and clicking the
    // checked one leaves it checked.
    for (auto [first, second] :
         {std::pair{POP_TimeFromStart, POP_TimeFromPrevious}, std::pair{POP_ShowMilli, POP_ShowHumanTime},
          std::pair{POP_ShowRawOnly, POP_ShowDecoded}}) {
        auto* group = new QActionGroup(this);
        group->addAction(first);
        group->addAction(second);
    }
    // The items check themselves when clicked, so they stay out of the event
    // table: the settings store restores their checks only, and the window
    // applies what they select after loading.
    const auto connectItems = [this](std::initializer_list<QAction*> items, void (TEventLog::*handler)(QObject*)) {
        for (QAction* a : items)
            connect(a, &QAction::triggered, this, [this, a, handler] { (this->*handler)(a); });
    };
    connectItems({POP_TimeFromStart, POP_TimeFromPrevious}, &TEventLog::POP_TimeFromStartClick);
    connectItems({POP_ShowMilli, POP_ShowHumanTime}, &TEventLog::POP_ShowMilliClick);
    // These three only add or remove columns. All of them lead to ShowColumns without relisting.
    connectItems({POP_ShowTimestamp, POP_ShowType, POP_ShowRaw}, &TEventLog::POP_ShowTypeClick);
    connectItems({POP_ShowRawOnly, POP_ShowDecoded}, &TEventLog::POP_ShowDecodedClick);
}

// engine_ is kept even without a grabber, so events can still be read and files loaded. The
// callbacks capture this, which is why the destructor clears them.
void TEventLog::AttachEventGrabber(EventLogEngine* engine)
{
    engine_ = engine;
    if (!engine_ || !engine_->HasEventGrabber())
        return;
    engine_->SetEventGrabNotification(EventGrabSlot::CaptureStarted, [this] { OnCaptureStarted(); });
    engine_->SetEventGrabNotification(EventGrabSlot::CaptureStartFailed, [this] { OnCaptureStartFailed(); });
    engine_->SetEventGrabNotification(EventGrabSlot::CaptureStopped, [this] { OnCaptureStopped(); });
    engine_->SetEventGrabNotification(EventGrabSlot::SourceOpened, [this] { OnSourceReady(); });
    engine_->SetEventGrabNotification(EventGrabSlot::SourceReleased, [this] { OnSourceUnavailable(); });
}

QString TEventLog::PanelText(int panel) const
{
    return panel >= 0 && panel < 3 ? panels_[panel]->text() : QString();
}

void TEventLog::SetPanel(int panel, const QString& text)
{
    panels_[panel]->setText(text);
}

// The order is Info Frames, A/V status, then generic events.
EventFilters TEventLog::Filters() const
{
    return {CB_Show_IF->isChecked(), CB_Show_AV->isChecked(), CB_Show_GE->isChecked()};
}

void TEventLog::UpdateTimerEV()
{
    Refresh();
    ShowCaptureInfo();
}

// shownEvents_ counts engine events already examined, not rows. For example, with 10 events and
// shownEvents_ at 7, events 7 to 9 are read. If event 8 is filtered out, 2 rows are added, and
// shownEvents_ still becomes 10.
void TEventLog::Refresh()
{
    if (!engine_)
        return;
    const int n = engine_->GetEventCount();
    if (shownEvents_ >= n)
        return;
    const EventFilters filters = Filters();
    // Read once per pass and applied to every new row.
    const bool raw = POP_ShowRawOnly->isChecked();
    // Rows are added between BeginUpdate and EndUpdate.
    grid_->BeginUpdate();
    // Time from previous counts from the event of the last row; an empty
    // list from event 0.
    uint64_t previous = 0;
    if (timeFromPrevious_)
        previous = engine_->GetEvent(static_cast<int>(grid_->GetData(grid_->LineCount() - 1))).timestamp;
    for (int i = shownEvents_; i < n; ++i) {
        const LinkEventRecord r = engine_->GetEvent(i);
        if (!filters.Shows(r.code))
            continue;
        // For example, with previous at 1000 and this event at 1250, the row shows 250 ticks.
        const uint64_t ticks = timeFromPrevious_ ? r.timestamp - previous : r.timestamp;
        // Filtered events are skipped before this line, so time from previous counts from the last
        // row shown, not from the last event read.
        previous = r.timestamp;
        grid_->AddLine(QString::fromStdString(EventRowText(i, FormatTimestamp(ticks, humanTime_), r, raw)), Qt::black,
                       Qt::white, static_cast<uintptr_t>(i));
    }
    shownEvents_ = n;
    grid_->EndUpdate();
}

void TEventLog::Rebuild()
{
    // Modes and filters take effect only while rows are created, so any change to them relists
    // from event 0.
    grid_->Clear();
    shownEvents_ = 0;
    // While capturing, the next tick lists everything again.
    if (!UpdateTimer->isActive())
        Refresh();
}

void TEventLog::ChangeFilters(QObject*)
{
    Rebuild();
}

// The raw-only choice is read per row in Refresh, so a relist is enough.
void TEventLog::POP_ShowDecodedClick(QObject*)
{
    Rebuild();
}

void TEventLog::SwitchMode(bool& mode, bool value)
{
    // A mode item clicked again changes nothing and keeps the list.
    if (mode == value)
        return;
    // The flag is set before Rebuild because Refresh reads it for every row.
    mode = value;
    Rebuild();
}

void TEventLog::POP_TimeFromStartClick(QObject*)
{
    // The group has already moved the check. With Time from start unchecked, Time from previous is
    // the checked item, so the flag becomes true.
    SwitchMode(timeFromPrevious_, !POP_TimeFromStart->isChecked());
}

void TEventLog::POP_ShowMilliClick(QObject*)
{
    // humanTime_ is true when Show as milliseconds is no longer checked.
    SwitchMode(humanTime_, !POP_ShowMilli->isChecked());
}

// Searches the model's columns in logical order, not the order shown after sections were moved.
// Returns -1 when no caption matches.
int TEventLog::FindHeaderSection(const QString& caption) const
{
    for (int i = 0; i < headerModel_->columnCount(); ++i)
        if (headerModel_->headerData(i, Qt::Horizontal).toString() == caption)
            return i;
    return -1;
}

void TEventLog::AddHeaderSection(const QString& caption, int width)
{
    // A caption already present is not added a second time.
    if (FindHeaderSection(caption) >= 0)
        return;
    const int column = headerModel_->columnCount();
    headerModel_->insertColumn(column);
    headerModel_->setHeaderData(column, Qt::Horizontal, caption);
    HC_Headers->resizeSection(column, width);
}

void TEventLog::POP_ShowTypeClick(QObject*)
{
    // The clicked item has checked or cleared itself already.
    ShowColumns();
}

void TEventLog::ShowColumns()
{
    // Outside a load, the widths of the current sections are written to the store first, so widths
    // the user set survive the rebuild.
    if (!Config->Loading())
        Config->SaveHeaderControl(HC_Headers);
    grid_->BeginUpdate();
    // All sections are dropped. Line is always added back first, and the others follow in the
    // order Timestamp, Type, Data when their items are checked.
    headerModel_->setColumnCount(0);
    AddHeaderSection(QStringLiteral("Line"), 80);
    if (POP_ShowTimestamp->isChecked())
        AddHeaderSection(QStringLiteral("Timestamp"), 80);
    if (POP_ShowType->isChecked())
        AddHeaderSection(QStringLiteral("Type"), 80);
    if (POP_ShowRaw->isChecked())
        AddHeaderSection(QStringLiteral("Data"), 80);
    Config->LoadHeaderControl(HC_Headers, true);
    grid_->EndUpdate();
    SB_ListAreaResize();
}

// For example, four sections of 80 pixels in a 500-pixel viewport give a width of 500. In a
// 300-pixel viewport the width is 320, and the area's horizontal bar appears.
void TEventLog::SB_ListAreaResize()
{
    // The header is as wide as its sections, at least as wide as the area;
    // the grid follows the header and fills the height below it.
    const QWidget* viewport = SB_ListArea->viewport();
    // length() is the total width of all sections.
    const int width = std::max(HC_Headers->length(), viewport->width());
    const int headerHeight = HC_Headers->sizeHint().height();
    listContent_->resize(width, viewport->height());
    HC_Headers->setGeometry(0, 0, width, headerHeight);
    grid_->setGeometry(0, headerHeight + 1, width, std::max(0, viewport->height() - headerHeight - 1));
}

bool TEventLog::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel is handled before the watched object is checked. Returning true keeps the grid and
    // the area from also scrolling.
    if (event->type() == QEvent::Wheel && FormMouseWheel(static_cast<QWheelEvent*>(event)))
        return true;
    if (event->type() == QEvent::Resize) {
        if (watched == SB_ListArea->viewport()) {
            SB_ListAreaResize();
        } else if (watched == grid_ || watched == HC_Headers) {
            // The content scrolls with the wider of header and grid.
            const int width = std::max(grid_->width(), HC_Headers->width());
            if (listContent_->width() != width)
                listContent_->resize(width, SB_ListArea->viewport()->height());
        }
    }
    // Every other event, and any wheel not handled above, continues as usual.
    return QWidget::eventFilter(watched, event);
}

bool TEventLog::FormMouseWheel(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel is not taken, so the area can still scroll sideways with it.
    if (delta == 0)
        return false;
    const QPoint at = mapFromGlobal(event->globalPosition().toPoint());
    // QRect spans only width minus one pixel across, so adding one pixel takes in the panel's
    // right and bottom edges.
    const QRect panel(Panel1->mapTo(this, QPoint(0, 0)), Panel1->size() + QSize(1, 1));
    if (!panel.contains(at))
        return false;
    // One standard notch of 120 moves the bar 120 / 40 = 3 steps. Forward rotation scrolls up. A
    // delta under 40 moves nothing but is still taken.
    SB_YScroll->setValue(SB_YScroll->value() - delta / 40);
    event->accept();
    return true;
}

void TEventLog::ShowEventDetails(int row, uintptr_t data)
{
    // A cleared selection has nothing to detail.
    if (row < 0 || !engine_) {
        Details->clear();
        return;
    }
    // The engine index stored by Refresh.
    const int index = static_cast<int>(data);
    Details->setPlainText(
        FromCrLf(EventDetailsText(index, engine_->GetEvent(index), identity_.DeviceType, humanTime_)));
}

void TEventLog::ShowCaptureInfo()
{
    // A loaded file has its identity from the file header, and panel 2 shows that instead of an
    // overflow count.
    if (dataLoaded_) {
        SetPanel(2, QString::fromStdString(CaptureInfoText(identity_)));
        return;
    }
    // The events listed are a capture's: say when the card dropped some.
    const int overflows = listsCapture_ && engine_ ? engine_->GetEventOverflows() : 0;
    if (overflows <= 0)
        SetPanel(2, QString());
    else if (overflows == 1)
        SetPanel(2, QStringLiteral("Events lost: the card's event FIFO overflowed once"));
    else
        SetPanel(2, QStringLiteral("Events lost: the card's event FIFO overflowed %1 times").arg(overflows));
}

void TEventLog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore from minimised. Only an
    // explicit show reloads the settings.
    if (!event->spontaneous()) {
        // Bounds, panel width, column widths, filters and the checked items
        // as saved; then what they select takes effect at once.
        Config->LoadAll(false);
        // The flags are set straight from the restored checks instead of through SwitchMode, so
        // the list is built only once, by Rebuild below.
        timeFromPrevious_ = !POP_TimeFromStart->isChecked();
        humanTime_ = !POP_ShowMilli->isChecked();
        ShowColumns();
        Rebuild();
    }
    // Runs on every show, because the viewport may have a new size.
    SB_ListAreaResize();
}

void TEventLog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide, such as minimising, saves nothing.
    if (!event->spontaneous())
        Config->SaveAll();
}

void TEventLog::SetSaveEnabledByEvents()
{
    // Saving needs an engine holding at least one event.
    BTN_SaveBin->setEnabled(engine_ && engine_->GetEventCount() > 0);
}

void TEventLog::BTN_StartCaptureClick(QObject*)
{
    SetPanel(1, QStringLiteral("Starting ..."));
    // Start and Load are disabled at once, so a second click cannot start twice. The worker's
    // notification decides which buttons come back.
    BTN_StartCapture->setEnabled(false);
    BTN_LoadBin->setEnabled(false);
    if (!engine_)
        return;
    // The engine's events, the list and the read position are all reset together. Otherwise
    // Refresh would skip events or list them twice.
    engine_->ClearEvents();
    shownEvents_ = 0;
    grid_->Clear();
    // Fields with no selected device stay at their defaults.
    identity_ = CaptureIdentity{};
    if (const std::optional<SelectedDevice> device = engine_->GetSelectedDevice()) {
        identity_.DeviceType = device->deviceType;
        identity_.Serial = device->serial;
    }
    identity_.ConsoleVersion = engine_->GetConsoleVersion();
    identity_.ApiVersion = engine_->GetApiVersion();
    identity_.FpgaVersion = engine_->GetFpgaVersion();
    identity_.FirmwareVersion = engine_->GetFirmwareVersion();
    // Button and timer changes follow from OnCaptureStarted or OnCaptureStartFailed, not from this
    // call.
    if (engine_->HasEventGrabber())
        engine_->StartCapture();
    dataLoaded_ = false;
    // Marks the events held as a capture's, so ShowCaptureInfo reports overflows for them.
    listsCapture_ = true;
    ShowCaptureInfo();
}

void TEventLog::BTN_StopCaptureClick(QObject*)
{
    // Only Stop is disabled here. OnCaptureStopped restores Start, Load and Save.
    BTN_StopCapture->setEnabled(false);
    if (!engine_ || !engine_->HasEventGrabber())
        return;
    engine_->StopCapture();
    // Panel 1 is set here because OnCaptureStopped leaves it unchanged.
    SetPanel(1, QStringLiteral("Idle"));
    dataLoaded_ = false;
    ShowCaptureInfo();
}

void TEventLog::OnCaptureStarted()
{
    BTN_StartCapture->setVisible(false);
    BTN_StopCapture->setVisible(true);
    BTN_StopCapture->setEnabled(true);
    // Files can't be loaded or saved while events keep arriving.
    BTN_LoadBin->setEnabled(false);
    BTN_SaveBin->setEnabled(false);
    // The worker starts again by itself after a FIFO overflow: a running
    // timer is left to tick, or a flood of restarts would never let it.
    if (!UpdateTimer->isActive())
        UpdateTimer->start();
    SetPanel(1, QStringLiteral("Capturing data ..."));
}

void TEventLog::OnCaptureStartFailed()
{
    BTN_StartCapture->setVisible(true);
    BTN_StartCapture->setEnabled(true);
    BTN_LoadBin->setEnabled(true);
    // Save stays available only if the engine still holds events.
    SetSaveEnabledByEvents();
    UpdateTimer->stop();
    SetPanel(1, QStringLiteral("Idle"));
}

void TEventLog::OnCaptureStopped()
{
    BTN_StartCapture->setVisible(true);
    BTN_StartCapture->setEnabled(true);
    BTN_StopCapture->setVisible(false);
    BTN_LoadBin->setEnabled(true);
    SetSaveEnabledByEvents();
    // The timer is stopped before the last Refresh, so no tick runs after it.
    UpdateTimer->stop();
    // The events that came after the last tick are listed too.
    Refresh();
    ShowCaptureInfo();
}

void TEventLog::OnSourceReady()
{
    BTN_StartCapture->setVisible(true);
    // A ready source is the one state that makes Start usable without a capture in progress.
    BTN_StartCapture->setEnabled(true);
    BTN_StopCapture->setVisible(false);
    SetPanel(1, QStringLiteral("Idle"));
}

void TEventLog::OnSourceUnavailable()
{
    BTN_StartCapture->setVisible(true);
    BTN_StartCapture->setEnabled(false);
    BTN_StopCapture->setVisible(false);
    // Start stays visible but disabled. Loading a file needs no source, so Load is enabled.
    BTN_LoadBin->setEnabled(true);
}

}  // namespace trv::console
