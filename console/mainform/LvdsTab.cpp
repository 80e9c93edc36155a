// The LVDS mapping tab (page PNL_LVDS_Config): the pin grid with its presets,
// the map file, Apply and the sync source.
#include <algorithm>
#include <new>

#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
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
#include "console/mainform/LvdsTabState.h"
#include "console/preferences/TPreferences.h"
#include "console/settings/Autoconfig.h"
#include "engine/grab/GrabThread.h"
#include "engine/trvcore/Descriptors.h"
#include "engine/trvcore/TRVCore.h"
#include "platform/file/RegularFile.h"
#include "trvapi32.h"
#include "trvapi32_props.h"

namespace trv::console {
namespace {

constexpr int kModeTag = 40;
constexpr const char* kMapDirKey = "LastLVDSMapDir";

void SetInt(void* handle, int id, int value)
{
    TRVAPI_Property_Set(handle, id, 4, &value);
}

void SetFieldColor(QWidget* field, TColor color)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, ToQColor(color));
    field->setPalette(palette);
}

// The grab worker's source while an LVDS device (one card, or an array of
// two or four) is selected; nullptr otherwise.
void* LvdsSource(TRVCore* core)
{
    const DeviceDescriptor* device = core ? core->SelectedDevice() : nullptr;
    GrabThread* grab = core && core->WorkersStarted() ? core->Grab() : nullptr;
    if (!device || !grab)
        return nullptr;
    const int type = device->deviceType;
    if (type != DEVICE_TYPE_LVDS && type != CARD_TYPE_LVDS_ARRAY2 && type != CARD_TYPE_LVDS_ARRAY4)
        return nullptr;
    return grab->SourceHandle();
}

FileRequest MappingFileRequest(const char* title)
{
    FileRequest request;
    request.title = title;
    request.folder = Autoconfig::ReadProgramString(kMapDirKey, QDir::homePath().toStdString());
    request.filters = {{"Comma Separated Values", {"*.CSV"}}};
    request.defaultExtension = "CSV";
    return request;
}

}  // namespace

int TConsoleMainForm::LvdsTabState::PinOf(const QObject* control) const
{
    const auto it = std::find(cells.begin(), cells.end(), control);
    return it == cells.end() ? -1 : static_cast<int>(it - cells.begin());
}

bool TConsoleMainForm::LvdsTabState::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || PinOf(watched) < 0)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without a character (arrows, Delete) edit as usual.
    if (text.size() != 1 || key->key() == Qt::Key_Delete)
        return false;
    const int typed = text.at(0).unicode();
    int ch = typed;
    form_->PinMapKeypress(watched, ch);
    if (ch == typed)
        return false;
    if (ch != 0)
        static_cast<QLineEdit*>(watched)->insert(QString(QChar(ch)));
    return true;
}

void TConsoleMainForm::BuildLvdsPage(QWidget* page)
{
    lvdsTab_ = new LvdsTabState(this);
    LvdsTabState& t = *lvdsTab_;
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(4, 4, 4, 4);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    for (int bit = kLvdsLaneBits - 1; bit >= 0; --bit) {
        auto* label = new QLabel(QString::number(bit), page);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 0, kLvdsLaneBits - bit);
    }
    for (int lane = 0; lane < kLvdsLanes; ++lane)
        grid->addWidget(new QLabel(QString("RX%1").arg(QChar('A' + lane)), page), lane + 1, 0);
    for (int pin = 0; pin < kLvdsPinCount; ++pin) {
        const std::string name = "ED_" + LvdsPinName(pin);
        QLineEdit* cell = MakeControl<QLineEdit>(page, name.c_str(), LvdsPinTag(pin));
        cell->setFixedWidth(30);
        cell->setAlignment(Qt::AlignCenter);
        cell->setProperty("PropertyId", LvdsPinProperty(pin));
        cell->installEventFilter(&t);
        grid->addWidget(cell, LvdsPinLane(pin) + 1, pin % kLvdsLaneBits + 1);
        t.cells[static_cast<size_t>(pin)] = cell;
        events_->Add(cell, FormEvent::Change, Handler(this, &TConsoleMainForm::PinMapChange));
    }
    rows->addLayout(grid);

    auto* form = new QGridLayout;
    auto combo = [&](const char* name, int tag, const char* caption, const QStringList& items, int index) {
        auto* box = MakeControl<QComboBox>(page, name, tag);
        box->addItems(items);
        box->setCurrentIndex(index);
        auto* label = new QLabel(caption, page);
        const int row = form->rowCount();
        form->addWidget(label, row, 0);
        form->addWidget(box, row, 1);
        return std::pair{box, label};
    };
    QStringList modes;
    for (const LvdsMode& m : kLvdsModes)
        modes << m.name;
    t.CB_BitMapMode = combo("CB_BitMapMode", kModeTag, "Bit mapping", modes, 3).first;
    auto [depth, depthLabel] = combo("CB_CustomColorDepth", 1, "Color depth",
                                     {"6 Bits per color", "8 Bits per color", "10 Bits per color"}, kLvdsDepth8);
    t.CB_CustomColorDepth = depth;
    t.LB_CustomColorDepth = depthLabel;
    t.LB_CustomColorDepth->setObjectName("LB_CustomColorDepth");
    t.CB_SyncSource = combo("CB_SyncSource", 1, "Sync source", {"HSync/VSync (HS/VS)", "Data Enable (DE)"}, 1).first;
    rows->addLayout(form);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = MakeControl<QPushButton>(page, name);
        b->setText(caption);
        buttons->addWidget(b);
        return b;
    };
    t.BTN_LoadLVDSMapping = button("BTN_LoadLVDSMapping", "Load ...");
    t.BTN_SaveLVDSMapping = button("BTN_SaveLVDSMapping", "Save ...");
    buttons->addStretch(1);
    t.BTN_ApplyLVDSMapping = button("BTN_ApplyLVDSMapping", "Apply");
    rows->addLayout(buttons);
    rows->addStretch(1);

    events_->Add(t.CB_BitMapMode, FormEvent::Change, Handler(this, &TConsoleMainForm::CB_BitMapModeChange));
    events_->Add(t.CB_CustomColorDepth, FormEvent::Change, Handler(this, &TConsoleMainForm::CB_CustomColorDepthChange));
    events_->Add(t.CB_SyncSource, FormEvent::Change, Handler(this, &TConsoleMainForm::CB_SyncSourceChange));
    events_->Add(t.BTN_LoadLVDSMapping, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_LoadLVDSMappingClick));
    events_->Add(t.BTN_SaveLVDSMapping, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_SaveLVDSMappingClick));
    events_->Add(t.BTN_ApplyLVDSMapping, FormEvent::Click, Handler(this, &TConsoleMainForm::BTN_ApplyLVDSMappingClick));

    // The grid starts with the selected preset.
    CB_BitMapModeChange(nullptr);
}

std::vector<QObject*> TConsoleMainForm::PinMapCells() const
{
    if (!lvdsTab_)
        return {};
    return {lvdsTab_->cells.begin(), lvdsTab_->cells.end()};
}

int TConsoleMainForm::PinCellCode(const QString& text)
{
    return LvdsPinCode(text.toStdString());
}

QWidget* TConsoleMainForm::NextPinCell(QObject* cell) const
{
    const int pin = lvdsTab_ ? lvdsTab_->PinOf(cell) : -1;
    if (pin < 0)
        return nullptr;
    return lvdsTab_->cells[static_cast<size_t>((pin + 1) % kLvdsPinCount)];
}

void TConsoleMainForm::PinMapKeypress(QObject*, int& key)
{
    key = LvdsPinKey(key);
}

void TConsoleMainForm::PinMapChange(QObject* cell)
{
    const int pin = lvdsTab_ ? lvdsTab_->PinOf(cell) : -1;
    if (pin < 0)
        return;
    QLineEdit* edit = lvdsTab_->cells[static_cast<size_t>(pin)];
    const QString text = edit->text();
    const bool valid = LvdsPinTextValid(text.toStdString());
    TColor color = clWindow;
    if (forms_.preferences)
        color = valid ? forms_.preferences->GetValidColor() : forms_.preferences->GetInvalidColor();
    SetFieldColor(edit, color);
    // A two-character code steps along the row.
    if (text.size() >= 2 && edit->isEnabled() && PNL_LVDS_Config->isVisible()) {
        QWidget* next = NextPinCell(edit);
        if (next->isEnabled() && next->isVisible())
            next->setFocus();
    }
    UpdateLvdsButtons();
}

void TConsoleMainForm::SetPinGridEnabled(bool enabled)
{
    for (int pin = 0; pin < kLvdsPinCount; ++pin)
        lvdsTab_->cells[static_cast<size_t>(pin)]->setEnabled(enabled && !LvdsPinFixed(pin));
}

bool TConsoleMainForm::LvdsMappingState(bool record)
{
    std::string joined;
    for (QLineEdit* cell : lvdsTab_->cells)
        joined += cell->text().toStdString();
    const int depth = lvdsTab_->CB_CustomColorDepth->currentIndex();
    const bool differs = joined != lvdsTab_->appliedCells || depth != lvdsTab_->appliedDepth;
    if (record) {
        lvdsTab_->appliedCells = std::move(joined);
        lvdsTab_->appliedDepth = depth;
    }
    return differs;
}

void TConsoleMainForm::UpdateLvdsButtons()
{
    LvdsTabState& t = *lvdsTab_;
    t.BTN_ApplyLVDSMapping->setEnabled(LvdsMappingState(false));
    const bool custom = t.CB_BitMapMode->currentIndex() == kLvdsCustomMode;
    t.BTN_LoadLVDSMapping->setEnabled(custom);
    t.BTN_SaveLVDSMapping->setEnabled(custom);
}

std::string TConsoleMainForm::ParseLvdsMappingCsv(const char* text, size_t length)
{
    LvdsTabState& t = *lvdsTab_;
    LvdsMapping mapping;
    std::vector<int> written;
    std::string error;
    try {
        for (int pin = 0; pin < kLvdsPinCount; ++pin)
            mapping.cells[static_cast<size_t>(pin)] = t.cells[static_cast<size_t>(pin)]->text().toStdString();
        mapping.depthIndex = t.CB_CustomColorDepth->currentIndex();
        error = ParseLvdsMapping(std::string_view(text, length), mapping, &written);
    } catch (const std::bad_alloc&) {
        return "Failed to allocate work memory for CSV file parser";
    }
    if (mapping.depthIndex != t.CB_CustomColorDepth->currentIndex())
        t.CB_CustomColorDepth->setCurrentIndex(mapping.depthIndex);
    for (int pin : written) {
        QLineEdit* cell = t.cells[static_cast<size_t>(pin)];
        cell->setText(QString::fromStdString(mapping.cells[static_cast<size_t>(pin)]));
        PinMapChange(cell);
    }
    return error;
}

void TConsoleMainForm::CB_BitMapModeChange(QObject*)
{
    LvdsTabState& t = *lvdsTab_;
    const int index = t.CB_BitMapMode->currentIndex();
    const bool preset = index >= 0 && index < kLvdsPresetCount;
    SetPinGridEnabled(!preset);
    t.LB_CustomColorDepth->setEnabled(!preset);
    t.CB_CustomColorDepth->setEnabled(!preset);
    if (preset) {
        const std::string text = LvdsPresetText(index);
        ParseLvdsMappingCsv(text.data(), text.size());
        t.CB_CustomColorDepth->setCurrentIndex(kLvdsModes[static_cast<size_t>(index)].depthIndex);
    }
    UpdateLvdsButtons();
}

void TConsoleMainForm::CB_CustomColorDepthChange(QObject*)
{
    UpdateLvdsButtons();
}

void TConsoleMainForm::BTN_LoadLVDSMappingClick(QObject*)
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
    FileRefusal refusal;
    const int fd = OpenRegularFile(choice->path, refusal);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);  // a failed open leaves the descriptor to us
        ShowError("Failed to open file");
        return;
    }
    if (file.size() > static_cast<qint64>(kLvdsMappingFileLimit)) {
        ShowError("Cannot read file (File too long to be valid LVDS mapping file)");
        return;
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(file.size()));
    } catch (const std::bad_alloc&) {
        ShowError("Cannot read file: Failed to allocate work buffer");
        return;
    }
    const qint64 got = file.read(bytes.data(), static_cast<qint64>(bytes.size()));
    if (got < 0) {
        ShowError("Failed to open file");
        return;
    }
    bytes.resize(static_cast<size_t>(got));
    const std::string error = ParseLvdsMappingCsv(bytes.data(), bytes.size());
    if (!error.empty())
        ShowError(error);
    UpdateLvdsButtons();
}

void TConsoleMainForm::BTN_SaveLVDSMappingClick(QObject*)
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
    LvdsMapping mapping;
    for (int pin = 0; pin < kLvdsPinCount; ++pin)
        mapping.cells[static_cast<size_t>(pin)] = lvdsTab_->cells[static_cast<size_t>(pin)]->text().toStdString();
    mapping.depthIndex = lvdsTab_->CB_CustomColorDepth->currentIndex();
    const std::string csv = WriteLvdsMapping(mapping);
    // Written beside the old file and renamed over it, so a failed save keeps
    // it. Unbuffered, so that a failing write is seen before the rename.
    QSaveFile file(info.filePath());
    const bool saved = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                       file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) &&
                       file.commit();
    if (!saved)
        ShowError("Cannot save: Save file creation failed.");
}

void TConsoleMainForm::BTN_ApplyLVDSMappingClick(QObject*)
{
    void* handle = LvdsSource(core_);
    if (!handle)
        return;
    LvdsTabState& t = *lvdsTab_;
    if (t.CB_BitMapMode->currentIndex() < 0) {
        t.CB_BitMapMode->setCurrentIndex(3);
        CB_BitMapModeChange(t.CB_BitMapMode);
    }
    const int index = t.CB_BitMapMode->currentIndex();
    SetInt(handle, PROP_LVDS_MAP_MODE, kLvdsModes[static_cast<size_t>(index)].mapMode);
    if (index == kLvdsCustomMode) {
        for (int pin = 0; pin < kLvdsPinCount; ++pin)
            SetInt(handle, LvdsPinProperty(pin), PinCellCode(t.cells[static_cast<size_t>(pin)]->text()));
        if (t.CB_CustomColorDepth->currentIndex() < 0)
            t.CB_CustomColorDepth->setCurrentIndex(kLvdsDepth8);
        SetInt(handle, PROP_LVDS_COLOR_DEPTH, LvdsDepthBits(t.CB_CustomColorDepth->currentIndex()));
    }
    TRVAPI_Property_Commit(handle, PROP_GROUP_LVDS_MAP);
    LvdsMappingState(true);
    UpdateLvdsButtons();
}

void TConsoleMainForm::CB_SyncSourceChange(QObject*)
{
    void* handle = LvdsSource(core_);
    if (!handle)
        return;
    // Item 1 is "Data Enable (DE)".
    SetInt(handle, PROP_LVDS_SYNC_SOURCE, lvdsTab_->CB_SyncSource->currentIndex() == 0 ? 0 : 1);
}

}  // namespace trv::console
