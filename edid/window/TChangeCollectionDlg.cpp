/*
 * Implements the block-collection dialog: Execute copies each block's 128 bytes into a working
 * list of named entries, the list widget mirrors that list row for row, and the buttons reorder,
 * delete and add entries on the copy only. Block maps are kept out of the list; finding one only
 * checks the map box, and ApplyList inserts fresh map templates while rebuilding the collection.
 * Every exit empties the list, and collection_ is set only while Execute runs, so ApplyList
 * outside a modal run does nothing.
 */
#include "edid/window/TChangeCollectionDlg.h"

#include "edid/core/ECCollection.h"
#include "edid/window/ECWindowHooks.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// A first byte with this value marks a block as a block map, both when reading the collection and
// in the map template.
constexpr uint8_t kBlockMapTag = 0xF0;

std::array<std::array<uint8_t, 128>, 3> MakeTemplates()
{
    // Value-initialised, so every byte the steps below leave alone stays zero.
    std::array<std::array<uint8_t, 128>, 3> t{};
    // An EDID 1.3 base block of an HDMI input (checksum 57h).
    constexpr uint8_t base[128] = {
        0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x52, 0x56, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
        0x09, 0x12, 0x01, 0x03, 0x80, 0x00, 0x00, 0x78, 0x0A, 0x0D, 0xC9, 0xA0, 0x57, 0x47, 0x98, 0x27,
        0x12, 0x48, 0x4C, 0xFF, 0xEF, 0x80, 0xB3, 0x00, 0xA9, 0x40, 0x81, 0x40, 0x95, 0x19, 0x81, 0x99,
        0x61, 0x59, 0x45, 0x59, 0x31, 0x59, 0x8C, 0x0A, 0xD0, 0x8A, 0x20, 0xE0, 0x2D, 0x10, 0x10, 0x3E,
        0x96, 0x00, 0xC4, 0x8E, 0x21, 0x00, 0x00, 0x18, 0x28, 0x3C, 0x80, 0xA0, 0x70, 0xB0, 0x23, 0x40,
        0x30, 0x20, 0x36, 0x00, 0x13, 0x4C, 0x21, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x54,
        0x52, 0x56, 0x2D, 0x30, 0x34, 0x20, 0x48, 0x44, 0x4D, 0x49, 0x0A, 0x20, 0x00, 0x00, 0x00, 0xFD,
        0x00, 0x0A, 0xF0, 0x0A, 0x64, 0x10, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x01, 0x57};
    std::copy(std::begin(base), std::end(base), t[0].begin());
    // A CEA-861 revision 3 block with nothing in it, with its valid checksum.
    t[1][0] = 0x02;
    t[1][1] = 0x03;
    t[1][127] = 0xFB;
    // A block map; its codec fills it once it stands in the collection.
    t[2][0] = kBlockMapTag;
    return t;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int w, int h)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFixedSize(w, h);
    // No button becomes the dialog's default when it takes focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

const std::array<std::array<uint8_t, 128>, 3>& BlockTemplates()
{
    // Built on the first call and shared afterwards; a function-local static is initialised once
    // even with concurrent callers.
    static const auto templates = MakeTemplates();
    return templates;
}

TChangeCollectionDlg::TChangeCollectionDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("ChangeCollectionDlg");
    setWindowTitle("Change block collection");
    setFont(QFont("Tahoma", 8));
    setMinimumSize(266, 290);

    Label1 = new QLabel("Current Collection", this);
    Label1->setObjectName("Label1");
    LBOX_Blocks = new QListWidget(this);
    LBOX_Blocks->setObjectName("LBOX_Blocks");
    LBOX_Blocks->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* panel3 = new QWidget(this);
    panel3->setObjectName("Panel3");
    BTN_MoveDown = Button(panel3, "BTN_MoveDown", "Down", 75, 21);
    BTN_MoveUp = Button(panel3, "BTN_MoveUp", "Up", 75, 21);
    BTN_Delete = Button(panel3, "BTN_Delete", "Del", 75, 21);
    auto* row3 = new QHBoxLayout(panel3);
    row3->setContentsMargins(0, 0, 0, 0);
    row3->addStretch(1);
    row3->addWidget(BTN_Delete);
    row3->addWidget(BTN_MoveUp);
    row3->addWidget(BTN_MoveDown);

    auto* panel2 = new QWidget(this);
    panel2->setObjectName("Panel2");
    CB_BlockType = new QComboBox(panel2);
    CB_BlockType->setObjectName("CB_BlockType");
    CB_BlockType->addItems({"Base EDID", "CEA 861-E"});
    // Nothing chosen at start; QComboBox::activated fires only on a user's choice, and that is
    // what enables Add.
    CB_BlockType->setCurrentIndex(-1);
    BTN_Add = Button(panel2, "BTN_Add", "Add", 75, 21);
    auto* row2 = new QHBoxLayout(panel2);
    row2->setContentsMargins(0, 0, 0, 0);
    row2->addWidget(CB_BlockType, 1);
    row2->addWidget(BTN_Add);

    CB_UseBME = new QCheckBox("Use VESA Block Map Extension(s)", this);
    CB_UseBME->setObjectName("CB_UseBME");

    auto* panel1 = new QWidget(this);
    panel1->setObjectName("Panel1");
    BTN_Cancel = Button(panel1, "BTN_Cancel", "Cancel", 120, 29);
    BTN_Apply = Button(panel1, "BTN_Apply", "Apply", 120, 29);
    auto* row1 = new QHBoxLayout(panel1);
    row1->setContentsMargins(0, 0, 0, 0);
    row1->addWidget(BTN_Cancel);
    row1->addStretch(1);
    row1->addWidget(BTN_Apply);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Label1);
    layout->addWidget(LBOX_Blocks, 1);
    layout->addWidget(panel3);
    layout->addWidget(panel2);
    layout->addWidget(CB_UseBME);
    layout->addWidget(panel1);
    resize(258, 289);

    // Move and Delete wait for a selection, Add for a chosen block type.
    BTN_MoveDown->setEnabled(false);
    BTN_MoveUp->setEnabled(false);
    BTN_Delete->setEnabled(false);
    BTN_Add->setEnabled(false);

    connect(BTN_Apply, &QPushButton::clicked, this, &TChangeCollectionDlg::BTN_ApplyClick);
    connect(BTN_Cancel, &QPushButton::clicked, this, &TChangeCollectionDlg::BTN_CancelClick);
    connect(CB_BlockType, &QComboBox::activated, this, &TChangeCollectionDlg::CB_BlockTypeSelect);
    connect(BTN_Add, &QPushButton::clicked, this, &TChangeCollectionDlg::BTN_AddClick);
    connect(BTN_Delete, &QPushButton::clicked, this, &TChangeCollectionDlg::BTN_DeleteClick);
    connect(LBOX_Blocks, &QListWidget::itemSelectionChanged, this, &TChangeCollectionDlg::LBOX_BlocksClick);
    connect(BTN_MoveDown, &QPushButton::clicked, this, &TChangeCollectionDlg::BTN_MoveDownClick);
    connect(BTN_MoveUp, &QPushButton::clicked, this, &TChangeCollectionDlg::BTN_MoveUpClick);
}

TChangeCollectionDlg::~TChangeCollectionDlg() = default;

void TChangeCollectionDlg::Execute(ECCollection& collection)
{
    collection_ = &collection;
    // Reset per run, so new names start again at "New [0]".
    newNameCounter_ = 0;
    CB_UseBME->setChecked(false);
    CB_BlockType->setCurrentIndex(-1);
    BTN_Add->setEnabled(false);
    FreeList();
    for (int i = 0; i < collection.GetBlockCount(); ++i) {
        ECRootParser* block = collection.GetBlock(i);
        BlockDescriptor item{block->GetBlockName(), std::make_unique<std::array<uint8_t, 128>>()};
        // Exactly 128 bytes, the fixed size of every working-list entry and template.
        block->CopyBytes(item.Bytes->data(), 128);
        if ((*item.Bytes)[0] == kBlockMapTag)
            CB_UseBME->setChecked(true);
        else
            list_.push_back(std::move(item));
    }
    FillList();
    // Shown through the hooks so a test can script the modal run; the result code is ignored
    // because Apply has already rebuilt the collection before accepting.
    ECCurrentWindowHooks().ShowModal(*this);
    // Every way out leaves the working list empty.
    FreeList();
    collection_ = nullptr;
}

void TChangeCollectionDlg::ApplyList()
{
    if (!collection_)
        return;
    // The collection is rebuilt from scratch; all existing blocks, maps included, go first.
    collection_->ClearBlocks();
    const bool maps = CB_UseBME->isChecked();
    for (size_t i = 0; i < list_.size(); ++i) {
        // With maps on, item 0 is followed by a map at collection index 1, items 1 to 126 fill
        // indices 2 to 127, and the map after item 126 lands at 128; a one-entry list gets no map,
        // nor does a list whose item 126 is its last.
        collection_->AddBlock(list_[i].Bytes->data(), 128);
        // Maps at blocks 1 and 128, and never last.
        if (maps && (i == 0 || i == 126) && i + 1 < list_.size())
            collection_->AddBlock(BlockTemplates()[2].data(), 128);
    }
    // Emptying the list here leaves nothing stale for a later close event or Execute.
    FreeList();
}

void TChangeCollectionDlg::FillList()
{
    // Rows are rebuilt from list_ in order, so row i always names list_[i]; Delete and Move rely
    // on that. Rebuilding also drops the selection.
    LBOX_Blocks->clear();
    for (const BlockDescriptor& item : list_)
        LBOX_Blocks->addItem(QString::fromStdString(item.Name));
}

void TChangeCollectionDlg::FreeList()
{
    list_.clear();
    LBOX_Blocks->clear();
}

void TChangeCollectionDlg::BTN_ApplyClick()
{
    ApplyList();
    accept();
}

void TChangeCollectionDlg::BTN_CancelClick()
{
    FreeList();
    reject();
}

void TChangeCollectionDlg::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar discards the edits just as Cancel does.
    FreeList();
    event->accept();
    QDialog::closeEvent(event);
}

void TChangeCollectionDlg::CB_BlockTypeSelect()
{
    // Index -1, no choice, keeps Add disabled.
    BTN_Add->setEnabled(CB_BlockType->currentIndex() >= 0);
}

void TChangeCollectionDlg::BTN_AddClick()
{
    const int type = CB_BlockType->currentIndex();
    // Only the first two templates may be added; index 2, the map, is inserted by ApplyList alone.
    if (type < 0 || type > 1)
        return;
    char name[64];
    // snprintf cuts names at 63 characters; the counter rises on each add, so two adds of one type
    // get distinct names.
    std::snprintf(name, sizeof name, "New [%d] %s", newNameCounter_++,
                  CB_BlockType->currentText().toUtf8().constData());
    list_.push_back({name, std::make_unique<std::array<uint8_t, 128>>(BlockTemplates()[static_cast<size_t>(type)])});
    // Clearing the choice means each further add needs a fresh pick of type.
    CB_BlockType->setCurrentIndex(-1);
    BTN_Add->setEnabled(false);
    FillList();
    // The refill dropped the selection, so the buttons are brought in line with it.
    LBOX_BlocksClick();
}

std::vector<int> TChangeCollectionDlg::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < LBOX_Blocks->count(); ++i)
        if (LBOX_Blocks->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void TChangeCollectionDlg::BTN_DeleteClick()
{
    const std::vector<int> rows = SelectedRows();
    // Erasing from the highest row down keeps lower indices valid: rows {1, 3} erase 3 first, then
    // 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it < static_cast<int>(list_.size()))
            list_.erase(list_.begin() + *it);
    FillList();
    LBOX_BlocksClick();
}

void TChangeCollectionDlg::LBOX_BlocksClick()
{
    const std::vector<int> rows = SelectedRows();
    BTN_Delete->setEnabled(!rows.empty());
    // Moving needs exactly one selected row among at least two; Down is off on the last row and Up
    // on the first.
    const bool one = rows.size() == 1 && LBOX_Blocks->count() > 1;
    BTN_MoveDown->setEnabled(one && rows[0] < LBOX_Blocks->count() - 1);
    BTN_MoveUp->setEnabled(one && rows[0] > 0);
}

void TChangeCollectionDlg::Move(int delta)
{
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    const int from = rows[0];
    const int to = from + delta;
    // Guards both ends, e.g. delta -1 on row 0 gives -1 and nothing moves.
    if (to < 0 || to >= static_cast<int>(list_.size()))
        return;
    std::swap(list_[static_cast<size_t>(from)], list_[static_cast<size_t>(to)]);
    FillList();
    // FillList cleared the selection, so the moved entry is reselected at its new row and further
    // clicks keep moving it; the Current flag sets the current row without touching the selection.
    LBOX_Blocks->item(to)->setSelected(true);
    LBOX_Blocks->setCurrentRow(to, QItemSelectionModel::Current);
    LBOX_BlocksClick();
}

void TChangeCollectionDlg::BTN_MoveDownClick()
{
    Move(1);
}

void TChangeCollectionDlg::BTN_MoveUpClick()
{
    Move(-1);
}
