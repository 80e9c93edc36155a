/*
 * Builds and drives the codec's main form: a vertical splitter holds a horizontal one (decoded
 * tree on the left; value editors, read-only key/value table and hex panel on the right) above a
 * log list and a button bar. Tree refreshes are batched by a nesting counter, and when the
 * outermost batch ends the current node and the hex dump are redrawn once. Loading and saving go
 * through the current window hooks and end in the OnLoadBlocks and OnSaveBlocks handlers, with the
 * last folder remembered for each. The form can be embedded in a host widget, but EmbedInWindow
 * refuses one already shown free-standing.
 */
#include "edid/window/TECForm.h"

#include "edid/core/ECCollection.h"
#include "edid/window/ECQtViews.h"
#include "edid/window/ECWindowHooks.h"
#include "edid/window/TChangeCollectionDlg.h"
#include "edid/window/TxtField.h"
#include "eccodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cctype>

namespace {

// Initial tree width; within the form's 740 pixels the right side starts at 489.
constexpr int kTreeWidth = 251;
constexpr int kMinTreeWidth = 100;
constexpr int kMinLogPanelHeight = 90;
// Height of the bottom panel while the log is hidden; the button bar sits 2 pixels shorter inside
// it.
constexpr int kBottomBarHeight = 35;
constexpr int kHexPanelHeight = 160;

template <class T>
T* Named(QWidget* parent, const char* name)
{
    T* w = new T(parent);
    w->setObjectName(name);
    return w;
}

QFrame* Panel(QWidget* parent, const char* name)
{
    QFrame* p = Named<QFrame>(parent, name);
    p->setFrameShape(QFrame::NoFrame);
    return p;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int width, int height = 25)
{
    QPushButton* b = Named<QPushButton>(parent, name);
    b->setText(caption);
    b->setFixedSize(width, height);
    b->setAutoDefault(false);
    return b;
}

QFrame* Bevel(QWidget* parent, const char* name)
{
    QFrame* b = Panel(parent, name);
    b->setFrameShape(QFrame::VLine);
    b->setFrameShadow(QFrame::Sunken);
    return b;
}

ECFileFilter Filter(const char* description, const char* extension)
{
    // Lists the extension as given and in lower case, so Filter("x", "ECD") yields "*.ECD" and
    // "*.ecd".
    const std::string upper = extension;
    std::string lower = upper;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {description, {"*." + upper, "*." + lower}};
}

std::string FolderOf(const std::string& path)
{
    // The chosen file's directory as an absolute path, e.g. "/a/b/c.ECD" gives "/a/b".
    return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

}  // namespace

TECForm::TECForm() : QWidget(nullptr)
{
    setObjectName("ECForm");
    setWindowTitle("Marovek EDID Codec");
    setFont(QFont("Tahoma", 8));

    Label1 = Named<QLabel>(this, "Label1");
    Label1->setText("E-EDID Encoder / Decoder");

    Splitter2 = Named<QSplitter>(this, "Splitter2");
    Splitter2->setOrientation(Qt::Vertical);
    Splitter2->setChildrenCollapsible(false);

    Splitter1 = Named<QSplitter>(Splitter2, "Splitter1");
    Splitter1->setChildrenCollapsible(false);
    LV_EDID_tree = Named<QTreeWidget>(Splitter1, "LV_EDID_tree");
    LV_EDID_tree->setHeaderHidden(true);
    LV_EDID_tree->setColumnCount(1);
    LV_EDID_tree->setIndentation(19);
    LV_EDID_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_EDID_tree->setMinimumWidth(kMinTreeWidth);
    LV_EDID_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Panel3 = Panel(Splitter1, "Panel3");
    Splitter1->addWidget(LV_EDID_tree);
    Splitter1->addWidget(Panel3);
    // Extra width goes to the right-hand panel while the tree keeps its size.
    Splitter1->setStretchFactor(1, 1);

    BuildEditors();
    BuildBottom();
    // Splitter2 must hold both widgets before ShowLogPanel below, which uses handle(1), the handle
    // between them.
    Splitter2->addWidget(Splitter1);
    Splitter2->addWidget(PNL_Bottom);
    // Extra height goes to the tree and editors, not to the bottom panel.
    Splitter2->setStretchFactor(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Label1);
    layout->addWidget(Splitter2, 1);

    QuickSetup = new QMenu(this);
    QuickSetup->setObjectName("QuickSetup");
    QuickSetupMenu = new ECQtQuickConfigMenu(QuickSetup);
    BlockListDialog = new TChangeCollectionDlg(this);

    resize(740, 611);
    // Follows the resize so the two widths add up to the form's width.
    Splitter1->setSizes({kTreeWidth, 740 - kTreeWidth});
    // Starts with the log hidden and the bottom panel reduced to the button bar.
    ShowLogPanel(false);

    connect(LV_EDID_tree, &QTreeWidget::currentItemChanged, this, [this] { LV_EDID_treeChange(); });
    connect(LV_EDID_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu appears only while SetTreePopup has turned it on; the position arrives in
        // viewport coordinates and is mapped to the screen.
        if (treePopup_)
            QuickSetup->popup(LV_EDID_tree->viewport()->mapToGlobal(pos));
    });
    connect(QuickSetup, &QMenu::aboutToShow, this, &TECForm::QuickSetupPopup);
    connect(Splitter1, &QSplitter::splitterMoved, this, &TECForm::Splitter1Moved);
    connect(Splitter2, &QSplitter::splitterMoved, this, &TECForm::Splitter2Moved);
    connect(BTN_SetValue, &QPushButton::clicked, this, &TECForm::BTN_SetValueClick);
    connect(BTN_QuickSetup, &QPushButton::clicked, this, &TECForm::BTN_QuickSetupClick);
    connect(BTN_LoadBlocks, &QPushButton::clicked, this, &TECForm::BTN_LoadBlocksClick);
    connect(BTN_SaveBlocks, &QPushButton::clicked, this, &TECForm::BTN_SaveBlocksClick);
    connect(BTN_ShowHex, &QPushButton::clicked, this, &TECForm::BTN_ShowHexClick);
    connect(BTN_ShowLog, &QPushButton::clicked, this, &TECForm::BTN_ShowLogClick);
    connect(BTN_WriteEDID, &QPushButton::clicked, this, &TECForm::BTN_WriteEDIDClick);
    connect(BTN_ReadEDID, &QPushButton::clicked, this, &TECForm::BTN_ReadEDIDClick);
    connect(BTN_Close, &QPushButton::clicked, this, &TECForm::BTN_CloseClick);
    // Return or Enter in these three editors is caught by eventFilter.
    for (QWidget* editor :
         {static_cast<QWidget*>(ED_Numeric), static_cast<QWidget*>(ED_General), static_cast<QWidget*>(CB_Selection)})
        editor->installEventFilter(this);
}

TECForm::~TECForm()
{
    // Set before the menu object is deleted, so it already reads true during that deletion.
    destroying_ = true;
    delete QuickSetupMenu;
}

void TECForm::BuildEditors()
{
    auto* panel = new QVBoxLayout(Panel3);
    panel->setContentsMargins(0, 0, 0, 0);

    PNL_RW_Access = Panel(Panel3, "PNL_RW_Access");
    auto* rw = new QVBoxLayout(PNL_RW_Access);
    rw->setContentsMargins(4, 4, 4, 4);
    LB_ValueName = Named<QLabel>(PNL_RW_Access, "LB_ValueName");
    // The label is as wide as its panel; a long title is shortened to fit.
    LB_ValueName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LB_CurrentVal = Named<QLabel>(PNL_RW_Access, "LB_CurrentVal");
    LB_CurrentVal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    PNL_Editors = Panel(PNL_RW_Access, "PNL_Editors");
    auto* editors = new QVBoxLayout(PNL_Editors);
    editors->setContentsMargins(0, 0, 0, 0);
    LB_NewValueDetails = Named<QLabel>(PNL_Editors, "LB_NewValueDetails");
    PNL_NumericValue = Panel(PNL_Editors, "PNL_NumericValue");
    ED_Numeric = Named<QLineEdit>(PNL_NumericValue, "ED_Numeric");
    auto* numeric = new QHBoxLayout(PNL_NumericValue);
    numeric->setContentsMargins(0, 0, 0, 0);
    numeric->addWidget(ED_Numeric);
    CB_Selection = Named<QComboBox>(PNL_Editors, "CB_Selection");
    ED_General = Named<QLineEdit>(PNL_Editors, "ED_General");
    CH_Bit = Named<QCheckBox>(PNL_Editors, "CH_Bit");
    for (QWidget* w :
         {static_cast<QWidget*>(LB_NewValueDetails), static_cast<QWidget*>(PNL_NumericValue),
          static_cast<QWidget*>(CB_Selection), static_cast<QWidget*>(ED_General), static_cast<QWidget*>(CH_Bit)})
        editors->addWidget(w);
    PNL_SetPanel = Panel(PNL_RW_Access, "PNL_SetPanel");
    BTN_SetValue = Button(PNL_SetPanel, "BTN_SetValue", "Set", 110, 29);
    BTN_QuickSetup = Button(PNL_SetPanel, "BTN_QuickSetup", "Quick Config", 110, 29);
    auto* set = new QHBoxLayout(PNL_SetPanel);
    set->setContentsMargins(0, 4, 0, 0);
    set->addWidget(BTN_SetValue);
    set->addWidget(BTN_QuickSetup);
    set->addStretch(1);
    rw->addWidget(LB_ValueName);
    rw->addWidget(LB_CurrentVal);
    rw->addWidget(PNL_Editors);
    rw->addWidget(PNL_SetPanel);

    PNL_R_Access = Panel(Panel3, "PNL_R_Access");
    auto* r = new QVBoxLayout(PNL_R_Access);
    r->setContentsMargins(4, 4, 4, 4);
    LB_ValueDetails = Named<QLabel>(PNL_R_Access, "LB_ValueDetails");
    LB_ValueDetails->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    VLE_ValueList = Named<QTableWidget>(PNL_R_Access, "VLE_ValueList");
    VLE_ValueList->setColumnCount(2);
    VLE_ValueList->setHorizontalHeaderLabels({"Key", "Value"});
    VLE_ValueList->setColumnWidth(0, 231);
    VLE_ValueList->setColumnWidth(1, 230);
    VLE_ValueList->verticalHeader()->hide();
    VLE_ValueList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    r->addWidget(LB_ValueDetails);
    r->addWidget(VLE_ValueList, 1);

    PNL_Hex = Panel(Panel3, "PNL_Hex");
    PNL_Hex->setFixedHeight(kHexPanelHeight);
    SB_Container = Named<QScrollArea>(PNL_Hex, "SB_Container");
    // HexView keeps its own size and the scroll area scrolls over it instead of stretching it.
    SB_Container->setWidgetResizable(false);
    HexView = new TxtField;
    SB_Container->setWidget(HexView);
    HexView->move(0, 0);
    HexView->SetFontName("Courier New");
    auto* hex = new QVBoxLayout(PNL_Hex);
    hex->setContentsMargins(0, 0, 0, 0);
    hex->addWidget(SB_Container);

    panel->addWidget(PNL_RW_Access);
    panel->addWidget(PNL_R_Access, 1);
    // The stretch keeps the hex panel at the bottom whichever upper panel is shown.
    panel->addStretch(0);
    panel->addWidget(PNL_Hex);
    // All three panels start hidden; BTN_ShowHex toggles the hex panel.
    PNL_RW_Access->hide();
    PNL_R_Access->hide();
    PNL_Hex->hide();
}

void TECForm::BuildBottom()
{
    PNL_Bottom = Panel(Splitter2, "PNL_Bottom");
    auto* bottom = new QVBoxLayout(PNL_Bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    LB_Log = Named<QListWidget>(PNL_Bottom, "LB_Log");
    LB_Log->setUniformItemSizes(true);
    Panel1 = Panel(PNL_Bottom, "Panel1");
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(2, 2, 2, 2);
    BTN_LoadBlocks = Button(Panel1, "BTN_LoadBlocks", "Load", 80);
    BTN_SaveBlocks = Button(Panel1, "BTN_SaveBlocks", "Save", 80);
    Bevel2 = Bevel(Panel1, "Bevel2");
    BTN_ShowHex = Button(Panel1, "BTN_ShowHex", "Show Hex", 85);
    BTN_ShowHex->setCheckable(true);
    BTN_ShowLog = Button(Panel1, "BTN_ShowLog", "Show Log", 85);
    BTN_ShowLog->setCheckable(true);
    Bevel1 = Bevel(Panel1, "Bevel1");
    // Bevel1 and the read and write buttons stay hidden until SetViewFlags asks for them.
    Bevel1->hide();
    BTN_WriteEDID = Button(Panel1, "BTN_WriteEDID", "Write EDID", 90);
    BTN_WriteEDID->hide();
    BTN_ReadEDID = Button(Panel1, "BTN_ReadEDID", "Read EDID", 90);
    BTN_ReadEDID->hide();
    BTN_Close = Button(Panel1, "BTN_Close", "Close", 85);
    for (QWidget* w :
         {static_cast<QWidget*>(BTN_LoadBlocks), static_cast<QWidget*>(BTN_SaveBlocks), static_cast<QWidget*>(Bevel2),
          static_cast<QWidget*>(BTN_ShowHex), static_cast<QWidget*>(BTN_ShowLog), static_cast<QWidget*>(Bevel1),
          static_cast<QWidget*>(BTN_WriteEDID), static_cast<QWidget*>(BTN_ReadEDID)})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(BTN_Close);
    // 33 pixels, inside the 35 the bottom panel keeps while the log is hidden.
    Panel1->setFixedHeight(kBottomBarHeight - 2);
    bottom->addWidget(LB_Log, 1);
    bottom->addWidget(Panel1);
}

bool TECForm::SetEditable(int editable)
{
    // Stores the value as given and always reports success.
    editable_ = editable;
    return true;
}

void TECForm::LockTree()
{
    // Only the outermost lock stops painting and signals; nested locks just count.
    if (treeUpdates_++ == 0) {
        LV_EDID_tree->setUpdatesEnabled(false);
        LV_EDID_tree->blockSignals(true);
    }
}

bool TECForm::UnlockTree()
{
    // True only when the last lock is released: after two BeginTreeUpdate calls the first unlock
    // returns false and the second true. An unlock with no lock open stays at zero and returns
    // false.
    if (treeUpdates_ == 0 || --treeUpdates_ > 0)
        return false;
    LV_EDID_tree->blockSignals(false);
    LV_EDID_tree->setUpdatesEnabled(true);
    return true;
}

void TECForm::BeginTreeUpdate()
{
    LockTree();
}

void TECForm::EndTreeUpdate()
{
    if (!UnlockTree())
        return;
    // Signals were blocked during the batch, so the current-item change never arrived; the tree
    // click handler and the hex refresh run once here instead.
    LV_EDID_treeClick();
    RefreshHexView();
}

void TECForm::NodeDeleting(QTreeWidgetItem* item)
{
    // The descriptor that filled the quick-config menu goes with its entry:
    // no item may outlive it.
    if (item && item == menuFiller_) {
        menuFiller_ = nullptr;
        QuickSetupMenu->Clear();
        SetTreePopup(false);
    }
}

void TECForm::SetTreePopup(bool on)
{
    treePopup_ = on;
}

bool TECForm::EmbedInWindow(QWidget* host)
{
    // Refuses a null host and a form already shown free-standing; an embedded form may be moved
    // into another host.
    if (!host || (WindowMode != ModeNotShown && WindowMode != ModeEmbedded))
        return false;
    WindowMode = ModeEmbedded;
    // setParent hides a widget, so it is shown again below.
    setParent(host, Qt::Widget);
    BTN_Close->hide();
    show();
    host_ = host;
    // The form covers the host's whole area from its top-left corner; a later host resize needs
    // another FitToParent.
    FitToParent();
    return true;
}

void TECForm::FitToParent()
{
    if (host_)
        setGeometry(0, 0, host_->width(), host_->height());
}

bool TECForm::SetViewFlags(int flags)
{
    // Bevel1 shows and hides together with the write button.
    BTN_WriteEDID->setVisible((flags & EC_VIEW_WRITE_BUTTON) != 0);
    Bevel1->setVisible((flags & EC_VIEW_WRITE_BUTTON) != 0);
    BTN_ReadEDID->setVisible((flags & EC_VIEW_READ_BUTTON) != 0);
    // Both SHOW and HIDE, or neither, leaves visibility unchanged.
    switch (flags & (EC_VIEW_SHOW | EC_VIEW_HIDE)) {
        case EC_VIEW_SHOW:
            // The first SHOW on a form never shown makes it free-standing, after which
            // EmbedInWindow refuses it; an embedded form stays embedded.
            if (WindowMode == ModeNotShown)
                WindowMode = ModeFreeStanding;
            show();
            break;
        case EC_VIEW_HIDE:
            hide();
            break;
        default:
            break;
    }
    return true;
}

void TECForm::BTN_CloseClick()
{
    // Only hides; the form and its state stay alive.
    hide();
}

void TECForm::BTN_WriteEDIDClick()
{
    if (OnWriteEdid)
        OnWriteEdid();
}

void TECForm::BTN_ReadEDIDClick()
{
    if (OnReadEdid)
        OnReadEdid();
}

void TECForm::BTN_ShowHexClick()
{
    PNL_Hex->setVisible(BTN_ShowHex->isChecked());
    RefreshHexView();
}

void TECForm::BTN_ShowLogClick()
{
    // The height is recorded as the log closes, so reopening restores the size the user left.
    if (!BTN_ShowLog->isChecked())
        LogPanelHeight = PNL_Bottom->height();
    ShowLogPanel(BTN_ShowLog->isChecked());
}

void TECForm::ShowLogPanel(bool shown)
{
    QSplitterHandle* handle = Splitter2->handle(1);
    LB_Log->setVisible(shown);
    // While hidden the handle is disabled and zero wide, so the bottom panel cannot be dragged
    // open.
    handle->setEnabled(shown);
    Splitter2->setHandleWidth(shown ? 5 : 0);
    if (shown) {
        PNL_Bottom->setMinimumHeight(kMinLogPanelHeight);
        PNL_Bottom->setMaximumHeight(QWIDGETSIZE_MAX);
        const QList<int> sizes = Splitter2->sizes();
        // The top gets whatever the remembered log height leaves: sizes {400, 35} with
        // LogPanelHeight 150 become {285, 150}.
        Splitter2->setSizes({sizes.value(0) + sizes.value(1) - LogPanelHeight, LogPanelHeight});
    } else {
        PNL_Bottom->setFixedHeight(kBottomBarHeight);
    }
}

bool TECForm::Splitter1CanResize(int& newSize)
{
    // Widths under 100 are raised to 100; the move is always allowed.
    if (newSize < kMinTreeWidth)
        newSize = kMinTreeWidth;
    return true;
}

bool TECForm::Splitter2CanResize(int newSize)
{
    return newSize >= kMinLogPanelHeight;
}

void TECForm::Splitter1Moved()
{
    QList<int> sizes = Splitter1->sizes();
    int tree = sizes.value(0);
    // Acts only when clamping changed the width: {80, 600} becomes {100, 580}, total kept.
    if (Splitter1CanResize(tree) && tree != sizes.value(0)) {
        sizes[1] -= tree - sizes[0];
        sizes[0] = tree;
        Splitter1->setSizes(sizes);
    }
}

void TECForm::Splitter2Moved()
{
    if (!Splitter2CanResize(Splitter2->sizes().value(1))) {
        const int total = Splitter2->sizes().value(0) + Splitter2->sizes().value(1);
        // A log panel dragged below 90 pixels snaps back to 90 with the total kept: {500, 60}
        // becomes {470, 90}.
        Splitter2->setSizes({total - kMinLogPanelHeight, kMinLogPanelHeight});
    }
}

std::string TECForm::SaveEDIDTypeChange(int filterIndex)
{
    // Maps a 1-based save filter index to its default extension; any other index gives an empty
    // string, so no suffix is added.
    switch (filterIndex) {
        case 1:
            return ".ECD";
        case 2:
            return ".BIN";
        default:
            return "";
    }
}

void TECForm::BTN_LoadBlocksClick()
{
    ECFileRequest request;
    // The last entry matches every file.
    request.Filters = {
        Filter("Marovek EDID Editor files", "ECD"), Filter("Binary EDID files", "BIN"), {"Any file", {"*"}}};
    ChooseFile(false, request, LoadFolder, OnLoadBlocks);
}

void TECForm::BTN_SaveBlocksClick()
{
    ECFileRequest request;
    request.Filters = {Filter("Marovek EDID Editor files", "ECD"), Filter("Binary files", "BIN")};
    request.DefaultExtension = SaveEDIDTypeChange(1);
    // Serves both as the initial default (".ECD" for filter 1) and as the TypeChange callback.
    request.TypeChange = &TECForm::SaveEDIDTypeChange;
    ChooseFile(true, request, SaveFolder, OnSaveBlocks);
}

void TECForm::ChooseFile(bool save, ECFileRequest& request, std::string& folder,
                         const ECClosure<void(const std::string&)>& handler)
{
    // Without a handler no dialog is shown.
    if (!handler)
        return;
    request.Folder = folder;
    // Each dialog starts on the first filter and in the folder last used for this direction.
    request.FilterIndex = 1;
    ECWindowHooks& hooks = ECCurrentWindowHooks();
    const std::optional<ECFileChoice> choice = save ? hooks.ChooseSaveFile(request) : hooks.ChooseOpenFile(request);
    if (!choice)
        return;
    // Only a confirmed choice updates the remembered folder; a cancel leaves it as it was.
    folder = FolderOf(choice->Path);
    handler(choice->Path);
}

void TECForm::RefreshHexView()
{
    // Nothing to show before a collection is set.
    if (!collection_)
        return;
    HexView->BeginUpdate();
    HexView->ClearBlocks();
    for (int i = 0; i < collection_->GetBlockCount(); ++i) {
        const ECRootParser* block = collection_->GetBlock(i);
        // Blocks shorter than 128 bytes are left out of the dump.
        if (block->GetLength() >= 128)
            HexView->AddBlock(block->GetSnapshotBytes(), block->GetBytes());
    }
    HexView->EndUpdate();
}

bool TECForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key is consumed only when the form is editable; otherwise it passes on to the
        // editor's normal handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && IsEditable()) {
            EditorEnter(static_cast<QWidget*>(watched));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
