/*
 * Builds the LVDS configuration tab: a grid of pin cells laid out by lane and bit, three combos
 * for mapping mode, colour depth and sync source, and Load, Save and Apply buttons. Choosing a
 * preset mode fills the grid from the preset's text through the same CSV parser that Load uses,
 * and locks the grid; a non-preset mode unlocks it. Apply writes the mode as properties on the
 * grab worker's source (in custom mode also every pin code and the depth), commits them, and
 * records the applied grid and depth, so the Apply button stays disabled until something differs.
 * A sync-source change goes to the source at once. Key presses in pin cells are remapped before
 * the edit sees them.
 */
#include "console/mainform/LvdsTab.h"

#include <algorithm>
#include <new>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "console/forms/ClassColors.h"
#include "console/forms/EventTable.h"
#include "console/forms/FormControls.h"
#include "console/forms/Prompts.h"
#include "console/mainform/ConsoleForms.h"
#include "console/mainform/LvdsEngine.h"
#include "console/preferences/TPreferences.h"
#include "console/settings/Autoconfig.h"
#include "engine/trvcore/Descriptors.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

// Tag passed to MakeControl for the mode combo; the depth and sync combos pass 1.
constexpr int kModeTag = 40;
// Program setting holding the folder of the last mapping file chosen; both the load and the save
// dialog open there.
constexpr const char* kMapDirKey = "LastLVDSMapDir";

// Every property this tab sets goes through here, as a 4-byte value passed by address.
void SetInt(void* handle, int id, int value)
{
    TRVAPI_Property_Set(handle, id, 4, &value);
}

// The grab worker's source while an LVDS device (one card, or an array of
// two or four) is selected; nullptr otherwise.
void* LvdsSource(const LvdsEngine& engine)
{
    const DeviceDescriptor* device = engine.SelectedDevice();
    if (!device)
        return nullptr;
    const int type = device->deviceType;
    // Any other device type gives nullptr, so Apply and a sync-source change do nothing on
    // non-LVDS cards.
    if (type != DEVICE_TYPE_LVDS && type != CARD_TYPE_LVDS_ARRAY2 && type != CARD_TYPE_LVDS_ARRAY4)
        return nullptr;
    return engine.GrabSourceHandle();
}

FileRequest MappingFileRequest(const char* title)
{
    FileRequest request;
    request.title = title;
    // Falls back to the user's home directory when the setting has never been written.
    request.folder = Autoconfig::ReadProgramString(kMapDirKey, QDir::homePath().toStdString());
    request.filters = {{"Comma Separated Values", {"*.CSV"}}};
    request.defaultExtension = "CSV";
    return request;
}

}  // namespace

// Linear search that maps a cell back to its pin index, or to -1 for any other object; eventFilter
// and PinMapChange rely on this to ignore controls that are not pin cells.
int LvdsTab::PinOf(const QObject* control) const
{
    const auto it = std::find(cells_.begin(), cells_.end(), control);
    return it == cells_.end() ? -1 : static_cast<int>(it - cells_.begin());
}

bool LvdsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || PinOf(watched) < 0)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without a character (arrows, Delete) edit as usual.
    if (text.size() != 1 || key->key() == Qt::Key_Delete)
        return false;
    // PinMapKeypress rewrites ch in place, which gives three outcomes: unchanged lets Qt deliver
    // the key normally; changed to a non-zero value inserts that character instead and consumes
    // the key; changed to 0 swallows the key with nothing inserted.
    const int typed = text.at(0).unicode();
    int ch = typed;
    PinMapKeypress(watched, ch);
    if (ch == typed)
        return false;
    if (ch != 0)
        static_cast<QLineEdit*>(watched)->insert(QString(QChar(ch)));
    return true;
}

LvdsTab::LvdsTab(QWidget* parent, EventTable& events, LvdsEngine& engine, const ConsoleForms& forms)
    : QWidget(parent), engine_(engine), forms_(forms)
{
    MakePage(this, "PNL_LVDS_Config");
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 4, 4, 4);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    // Bit labels count down from the left: bit kLvdsLaneBits - 1 lands in column 1 and bit 0 in
    // the last column.
    for (int bit = kLvdsLaneBits - 1; bit >= 0; --bit) {
        auto* label = new QLabel(QString::number(bit), this);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 0, kLvdsLaneBits - bit);
    }
    // One "RX" row label per lane, lettered from A, in column 0 of row lane + 1.
    for (int lane = 0; lane < kLvdsLanes; ++lane)
        grid->addWidget(new QLabel(QString("RX%1").arg(QChar('A' + lane)), this), lane + 1, 0);
    // A pin whose index modulo kLvdsLaneBits is r goes in column r + 1, which sits under the bit
    // label kLvdsLaneBits - 1 - r. Its row is its lane plus 1.
    for (int pin = 0; pin < kLvdsPinCount; ++pin) {
        const std::string name = "ED_" + LvdsPinName(pin);
        QLineEdit* cell = MakeControl<QLineEdit>(this, name.c_str(), LvdsPinTag(pin));
        cell->setFixedWidth(30);
        cell->setAlignment(Qt::AlignCenter);
        cell->setProperty("PropertyId", LvdsPinProperty(pin));
        // Routes the cell's key presses through eventFilter above.
        cell->installEventFilter(this);
        grid->addWidget(cell, LvdsPinLane(pin) + 1, pin % kLvdsLaneBits + 1);
        // cells_ is indexed by pin. PinOf, NextPinCell, the parser, Save and Apply all depend on
        // this order.
        cells_[static_cast<size_t>(pin)] = cell;
        events.Add(cell, FormEvent::Change, Handler(this, &LvdsTab::PinMapChange));
    }
    rows->addLayout(grid);

    auto* form = new QGridLayout;
    auto combo = [&](const char* name, int tag, const char* caption, const QStringList& items, int index) {
        auto* box = MakeControl<QComboBox>(this, name, tag);
        box->addItems(items);
        box->setCurrentIndex(index);
        auto* label = new QLabel(caption, this);
        const int row = form->rowCount();
        form->addWidget(label, row, 0);
        form->addWidget(box, row, 1);
        return std::pair{box, label};
    };
    QStringList modes;
    for (const LvdsMode& m : kLvdsModes)
        modes << m.name;
    // The mode combo starts on item 3, the same index Apply falls back to when no mode is
    // selected.
    CB_BitMapMode = combo("CB_BitMapMode", kModeTag, "Bit mapping", modes, 3).first;
    auto [depth, depthLabel] = combo("CB_CustomColorDepth", 1, "Color depth",
                                     {"6 Bits per color", "8 Bits per color", "10 Bits per color"}, kLvdsDepth8);
    CB_CustomColorDepth = depth;
    LB_CustomColorDepth = depthLabel;
    LB_CustomColorDepth->setObjectName("LB_CustomColorDepth");
    // Starts on "Data Enable (DE)". Its handler is registered only further down, so this initial
    // choice is not sent to the source.
    CB_SyncSource = combo("CB_SyncSource", 1, "Sync source", {"HSync/VSync (HS/VS)", "Data Enable (DE)"}, 1).first;
    rows->addLayout(form);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = MakeControl<QPushButton>(this, name);
        b->setText(caption);
        buttons->addWidget(b);
        return b;
    };
    BTN_LoadLVDSMapping = button("BTN_LoadLVDSMapping", "Load ...");
    BTN_SaveLVDSMapping = button("BTN_SaveLVDSMapping", "Save ...");
    buttons->addStretch(1);
    BTN_ApplyLVDSMapping = button("BTN_ApplyLVDSMapping", "Apply");
    rows->addLayout(buttons);
    rows->addStretch(1);

    // Handlers are registered only after every combo has its initial index, so none of the
    // setCurrentIndex calls above reach them.
    events.Add(CB_BitMapMode, FormEvent::Change, Handler(this, &LvdsTab::CB_BitMapModeChange));
    events.Add(CB_CustomColorDepth, FormEvent::Change, Handler(this, &LvdsTab::CB_CustomColorDepthChange));
    events.Add(CB_SyncSource, FormEvent::Change, Handler(this, &LvdsTab::CB_SyncSourceChange));
    events.Add(BTN_LoadLVDSMapping, FormEvent::Click, Handler(this, &LvdsTab::BTN_LoadLVDSMappingClick));
    events.Add(BTN_SaveLVDSMapping, FormEvent::Click, Handler(this, &LvdsTab::BTN_SaveLVDSMappingClick));
    events.Add(BTN_ApplyLVDSMapping, FormEvent::Click, Handler(this, &LvdsTab::BTN_ApplyLVDSMappingClick));

    // The grid starts with the selected preset.
    CB_BitMapModeChange(nullptr);
}

// Returns the cells as plain QObject pointers, in pin order.
std::vector<QObject*> LvdsTab::PinMapCells() const
{
    return {cells_.begin(), cells_.end()};
}

int LvdsTab::PinCellCode(const QString& text)
{
    return LvdsPinCode(text.toStdString());
}

// Wraps around, so the last pin's next cell is pin 0. Returns nullptr for an object that is not a
// pin cell.
QWidget* LvdsTab::NextPinCell(QObject* cell) const
{
    const int pin = PinOf(cell);
    if (pin < 0)
        return nullptr;
    return cells_[static_cast<size_t>((pin + 1) % kLvdsPinCount)];
}

// The object is ignored; the result depends only on the character.
void LvdsTab::PinMapKeypress(QObject*, int& key)
{
    key = LvdsPinKey(key);
}

// Colours the cell by LvdsPinTextValid. Without preferences it stays clWindow whether the text is
// valid or not. The cell is also handed to the parser for every pin it writes.
void LvdsTab::PinMapChange(QObject* cell)
{
    const int pin = PinOf(cell);
    if (pin < 0)
        return;
    QLineEdit* edit = cells_[static_cast<size_t>(pin)];
    const QString text = edit->text();
    const bool valid = LvdsPinTextValid(text.toStdString());
    TColor color = clWindow;
    if (forms_.preferences)
        color = valid ? forms_.preferences->GetValidColor() : forms_.preferences->GetInvalidColor();
    SetFieldColor(edit, color);
    // A two-character code steps along the row.
    if (text.size() >= 2 && edit->isEnabled() && isVisible()) {
        QWidget* next = NextPinCell(edit);
        if (next->isEnabled() && next->isVisible())
            next->setFocus();
    }
    UpdateLvdsButtons();
}

// Fixed pins stay disabled even when the grid is unlocked.
void LvdsTab::SetPinGridEnabled(bool enabled)
{
    for (int pin = 0; pin < kLvdsPinCount; ++pin)
        cells_[static_cast<size_t>(pin)]->setEnabled(enabled && !LvdsPinFixed(pin));
}

// Joins all cell texts and compares them, together with the depth index, to the snapshot taken at
// the last Apply. With record set, it also stores the current state as the new snapshot and still
// returns whether the state differed before.
bool LvdsTab::LvdsMappingState(bool record)
{
    std::string joined;
    for (QLineEdit* cell : cells_)
        joined += cell->text().toStdString();
    const int depth = CB_CustomColorDepth->currentIndex();
    const bool differs = joined != appliedCells_ || depth != appliedDepth_;
    if (record) {
        appliedCells_ = std::move(joined);
        appliedDepth_ = depth;
    }
    return differs;
}

// Apply is enabled only when the grid or the depth differs from the last applied state. Load and
// Save are enabled only in custom mode.
void LvdsTab::UpdateLvdsButtons()
{
    BTN_ApplyLVDSMapping->setEnabled(LvdsMappingState(false));
    const bool custom = CB_BitMapMode->currentIndex() == kLvdsCustomMode;
    BTN_LoadLVDSMapping->setEnabled(custom);
    BTN_SaveLVDSMapping->setEnabled(custom);
}

// The parser starts from the current grid and depth, so pins the text leaves out keep their
// values. Only the pins reported in written are set back on the cells, each rechecked through
// PinMapChange. The depth and those pins are applied even when an error text comes back. An
// allocation failure returns before anything in the grid changes.
std::string LvdsTab::ParseLvdsMappingCsv(const char* text, size_t length)
{
    LvdsMapping mapping;
    std::vector<int> written;
    std::string error;
    try {
        for (int pin = 0; pin < kLvdsPinCount; ++pin)
            mapping.cells[static_cast<size_t>(pin)] = cells_[static_cast<size_t>(pin)]->text().toStdString();
        mapping.depthIndex = CB_CustomColorDepth->currentIndex();
        error = ParseLvdsMapping(std::string_view(text, length), mapping, &written);
    } catch (const std::bad_alloc&) {
        return "Failed to allocate work memory for CSV file parser";
    }
    if (mapping.depthIndex != CB_CustomColorDepth->currentIndex())
        CB_CustomColorDepth->setCurrentIndex(mapping.depthIndex);
    for (int pin : written) {
        QLineEdit* cell = cells_[static_cast<size_t>(pin)];
        cell->setText(QString::fromStdString(mapping.cells[static_cast<size_t>(pin)]));
        PinMapChange(cell);
    }
    return error;
}

// Indices 0 to kLvdsPresetCount - 1 are presets and lock the grid and depth. Any other index,
// including -1 for no selection, unlocks them. A preset's parse error is dropped.
void LvdsTab::CB_BitMapModeChange(QObject*)
{
    const int index = CB_BitMapMode->currentIndex();
    const bool preset = index >= 0 && index < kLvdsPresetCount;
    SetPinGridEnabled(!preset);
    LB_CustomColorDepth->setEnabled(!preset);
    CB_CustomColorDepth->setEnabled(!preset);
    if (preset) {
        const std::string text = LvdsPresetText(index);
        ParseLvdsMappingCsv(text.data(), text.size());
        // Set after parsing, so the depth in the mode table wins over any depth the preset text
        // carried.
        CB_CustomColorDepth->setCurrentIndex(kLvdsModes[static_cast<size_t>(index)].depthIndex);
    }
    UpdateLvdsButtons();
}

void LvdsTab::CB_CustomColorDepthChange(QObject*)
{
    UpdateLvdsButtons();
}

// The folder is remembered as soon as a file is chosen, even if reading it then fails. A read
// failure leaves the grid untouched; a parse error is shown after the parsed pins have already
// been applied.
void LvdsTab::BTN_LoadLVDSMappingClick(QObject*)
{
    Prompts* prompts = CurrentPrompts();
    if (!prompts)
        return;
    const std::optional<FileChoice> choice =
        prompts->ChooseOpenFile(MappingFileRequest("Open Bitmappings from a CSV file"));
    if (!choice)
        return;
    const QFileInfo info(QString::fromStdString(choice->path));
    Autoconfig::WriteProgramString(kMapDirKey, info.absolutePath().toStdString());
    std::string bytes;
    if (const std::string failure = ReadLvdsMappingFile(choice->path, bytes); !failure.empty()) {
        ShowError(failure);
        return;
    }
    const std::string error = ParseLvdsMappingCsv(bytes.data(), bytes.size());
    if (!error.empty())
        ShowError(error);
    UpdateLvdsButtons();
}

void LvdsTab::BTN_SaveLVDSMappingClick(QObject*)
{
    Prompts* prompts = CurrentPrompts();
    if (!prompts)
        return;
    const std::optional<FileChoice> choice =
        prompts->ChooseSaveFile(MappingFileRequest("Save as Comma Separated Values"));
    if (!choice)
        return;
    const QFileInfo info(QString::fromStdString(choice->path));
    Autoconfig::WriteProgramString(kMapDirKey, info.absolutePath().toStdString());
    // Saves the grid and depth as shown, whether or not they have been applied.
    LvdsMapping mapping;
    for (int pin = 0; pin < kLvdsPinCount; ++pin)
        mapping.cells[static_cast<size_t>(pin)] = cells_[static_cast<size_t>(pin)]->text().toStdString();
    mapping.depthIndex = CB_CustomColorDepth->currentIndex();
    const std::string csv = WriteLvdsMapping(mapping);
    // Written beside the old file and renamed over it, so a failed save keeps
    // it. Unbuffered, so that a failing write is seen before the rename.
    QSaveFile file(info.filePath());
    // The && chain stops at the first failure. A QSaveFile destroyed without commit discards its
    // temporary file, so the old file stays.
    const bool saved = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                       file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) &&
                       file.commit();
    if (!saved)
        ShowError("Cannot save: Save file creation failed.");
}

// Without an LVDS source nothing happens, not even the fallback below. With no mode selected, item
// 3 is selected and its handler refills the grid before the properties are written.
void LvdsTab::BTN_ApplyLVDSMappingClick(QObject*)
{
    void* handle = LvdsSource(engine_);
    if (!handle)
        return;
    if (CB_BitMapMode->currentIndex() < 0) {
        CB_BitMapMode->setCurrentIndex(3);
        CB_BitMapModeChange(CB_BitMapMode);
    }
    const int index = CB_BitMapMode->currentIndex();
    SetInt(handle, PROP_LVDS_MAP_MODE, kLvdsModes[static_cast<size_t>(index)].mapMode);
    if (index == kLvdsCustomMode) {
        for (int pin = 0; pin < kLvdsPinCount; ++pin)
            SetInt(handle, LvdsPinProperty(pin), PinCellCode(cells_[static_cast<size_t>(pin)]->text()));
        // A depth combo with no selection falls back to 8 bits per colour before the depth bits
        // are written.
        if (CB_CustomColorDepth->currentIndex() < 0)
            CB_CustomColorDepth->setCurrentIndex(kLvdsDepth8);
        SetInt(handle, PROP_LVDS_COLOR_DEPTH, LvdsDepthBits(CB_CustomColorDepth->currentIndex()));
    }
    // The properties set above go to the device together on this commit; the snapshot is recorded
    // only afterwards.
    TRVAPI_Property_Commit(handle, PROP_GROUP_LVDS_MAP);
    LvdsMappingState(true);
    UpdateLvdsButtons();
}

// Takes effect at once, without Apply, and is not part of the Apply snapshot. Without an LVDS
// source the combo keeps showing the new choice even though nothing was sent.
void LvdsTab::CB_SyncSourceChange(QObject*)
{
    void* handle = LvdsSource(engine_);
    if (!handle)
        return;
    // Item 1 is "Data Enable (DE)".
    SetInt(handle, PROP_LVDS_SYNC_SOURCE, CB_SyncSource->currentIndex() == 0 ? 0 : 1);
}

}  // namespace trv::console
