// The LVDS mapping and crop tabs of the console on model benches: the maps
// Apply sends, read back from every card of the device; the sync source; the
// map file; the settings store; the crop.
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>

#include "console/lvds/LvdsMapping.h"
#include "sim/source/LvdsLink.h"
#include "console/mainform/LvdsTab.h"
#include "tests/console/shell/ShellFixture.h"

namespace {

using namespace shelltest;
using trv::FileChoice;
using trv::RecordingUiPrompts;

constexpr uint32_t kVidInCntr1 = 0x14;
constexpr uint32_t kSyncOnHsVs = 1u << 11;
constexpr uint32_t kMuxSync = 0x0C010, kMuxRed = 0x0C050, kMuxGreen = 0x0C090, kMuxBlue = 0x0C0D0;
// The expected value of any mux output that no cell feeds: cells run from 0 to 34, so 35 names
// none of them.
constexpr uint32_t kNoLaneBit = 35;

// Codes by model cell (7 x lane + bit).
using CellCodes = sim::LvdsCellMap;

class LvdsTabTest : public ShellFixture {
protected:
    template <typename T>
    T* Ctl(const char* name)
    {
        // A missing control fails the test but still returns null, so callers must not rely on the
        // pointer.
        T* control = FindControl<T>(&Main(), name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QLineEdit* Cell(const std::string& name) { return Ctl<QLineEdit>(("ED_" + name).c_str()); }
    QComboBox* Mode() { return Ctl<QComboBox>("CB_BitMapMode"); }
    QComboBox* Depth() { return Ctl<QComboBox>("CB_CustomColorDepth"); }
    QPushButton* Apply() { return Ctl<QPushButton>("BTN_ApplyLVDSMapping"); }

    // A bench of one LVDS card, the card open and its LVDS tab shown.
    void OpenSingleCard()
    {
        UseBench(R"({ "cards": [ { "model": "lvds", "serial": "L003F0501" } ] })");
        ASSERT_NO_FATAL_FAILURE(StartToList());
        ASSERT_NO_FATAL_FAILURE(Open(0, 0));
        ShowTab("LVDS");
    }
    // Enabled as the tab shows it once a device is open (the tabs are disabled until then).
    bool Enabled(QWidget* w) { return w->isEnabledTo(MainControl<TTabControl>("TC_Tabs")); }

    // As the operator picks an item.
    static void Choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        // In Qt, setCurrentIndex does not emit activated. Emitting it here runs the handlers meant
        // for an operator's pick.
        emit box->activated(index);
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // Selecting everything first makes the typed text replace the old contents.
        edit->selectAll();
        // Each character goes through a real key event, so the cell's key filtering and focus
        // stepping take part.
        QTest::keyClicks(edit, text);
    }
    void ShowTab(const QString& text)
    {
        // Finds the tab by its text, so the test does not depend on tab order.
        const int index = static_cast<int>(MainControl<TTabControl>("TC_Tabs")->TabTexts().indexOf(text));
        ASSERT_GE(index, 0) << text.toStdString();
        MainControl<TTabControl>("TC_Tabs")->Tabs()->setCurrentIndex(index);
    }
    int InputOfType(int device, int inputType)
    {
        const auto& inputs = Core().GetDevice(device)->inputs;
        for (size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i].inputType == inputType)
                return static_cast<int>(i);
        // When no input has the type, the test fails and input 0 is used so the test can go on.
        ADD_FAILURE() << "no input of type " << inputType;
        return 0;
    }
    // The texts of the boxes shown since the last look; file dialogs are passed over.
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        // takePrompts empties the record. File dialogs are recorded too, but only message boxes
        // are returned.
        for (const auto& p : ui_.takePrompts())
            if (p.kind == RecordingUiPrompts::Kind::Message)
                texts.push_back(p.text);
        return texts;
    }
    std::vector<std::string> GridTexts()
    {
        std::vector<std::string> texts;
        // Cells come in PinMapCells order, which is the same pin order LvdsPinName uses.
        for (QObject* cell : Main().Lvds().PinMapCells())
            texts.push_back(static_cast<QLineEdit*>(cell)->text().toStdString());
        return texts;
    }

    // The mux of each card selects, for every output bit, the lane bit the
    // map puts there: colour bit n of `depth` at output 12 - depth + n.
    static void ExpectCardsMapped(const std::vector<sim::SimCard*>& cards, const CellCodes& codes, int depth,
                                  const std::string& what)
    {
        uint32_t sync[3] = {kNoLaneBit, kNoLaneBit, kNoLaneBit};
        uint32_t colour[3][12];
        for (auto& c : colour)
            std::fill(std::begin(c), std::end(c), kNoLaneBit);
        for (uint32_t cell = 0; cell < 35; ++cell) {
            // Sync codes 0 to 2 select their sync register. For colour, code >> 4 gives the
            // channel and code & 15 the bit. At depth 8, R0 (16) feeds red output 12 - 8 + 0 = 4
            // and R7 feeds output 11, while R8 and R9 are dropped.
            const int code = codes[cell];
            if (code >= 0 && code <= 2)
                sync[code] = cell;
            else if (code >= 16 && code < 64 && (code & 15) < depth)
                colour[(code >> 4) - 1][12 - depth + (code & 15)] = cell;
        }
        for (size_t k = 0; k < cards.size(); ++k) {
            sim::RegisterSpace& regs = cards[k]->registers();
            for (uint32_t s = 0; s < 3; ++s)
                EXPECT_EQ(regs.read32(kMuxSync + 4 * s), sync[s]) << what << " card " << k << " sync " << s;
            const uint32_t bases[3] = {kMuxRed, kMuxGreen, kMuxBlue};
            for (int c = 0; c < 3; ++c)
                for (uint32_t i = 0; i < 12; ++i)
                    EXPECT_EQ(regs.read32(bases[c] + 4 * i), colour[c][i])
                        << what << " card " << k << " colour " << c << " output " << i;
        }
    }
    static void ExpectSync(const std::vector<sim::SimCard*>& cards, bool dataEnable)
    {
        for (size_t k = 0; k < cards.size(); ++k)
            EXPECT_EQ((cards[k]->registers().read32(kVidInCntr1) & kSyncOnHsVs) == 0, dataEnable) << "card " << k;
    }
};

// The model's VESA 10 map with red and blue swapped: a map no preset has.
CellCodes SwappedVesa10()
{
    CellCodes codes = *sim::LvdsMapByName("vesa10");
    // Red codes 16 to 31 become blue by adding 32, and blue codes 48 and up become red. Sync and
    // green codes stay as they are.
    for (int& code : codes)
        if (code >= 16 && code < 32)
            code += 32;
        else if (code >= 48)
            code -= 32;
    return codes;
}

// One LVDS device per bench: the library groups every slave card with the first master.
struct DeviceCase {
    const char* name;
    int type;
    int inputType;
    const char* bench;
};

class LvdsDeviceTest : public LvdsTabTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(LvdsDeviceTest, PresetsAndACustomMapReachEveryCard)
{
    const DeviceCase& dev = GetParam();
    UseBench(dev.bench);
    // These colours later show as green behind a valid cell and red behind an invalid one.
    WriteIni(
        "[Preferences]\nCB_UseVisualClues_Checked=1\n"
        "[_ProgramConfig_]\nValidInputColor=65280\nInvalidInputColor=255\n");
    StartToList();
    std::vector<sim::SimCard*> cards;
    // The bench's cards are collected so each check reads every card of the device, slaves
    // included.
    for (size_t i = 0; i < bench_->cardCount(); ++i)
        cards.push_back(&bench_->card(i));

    // At start: the VESA 8 preset, its grid closed, Apply open (nothing applied yet).
    EXPECT_EQ(Mode()->currentText(), "VESA 8 Bit/Chn");
    EXPECT_EQ(Ctl<QComboBox>("CB_SyncSource")->currentText(), "Data Enable (DE)");
    EXPECT_EQ(Cell("RXA6")->property("Tag").toInt(), 1);
    EXPECT_EQ(Cell("RXE0")->property("Tag").toInt(), 35);
    EXPECT_EQ(Mode()->property("Tag").toInt(), 40);
    EXPECT_EQ(Cell("RXD5")->text(), "B7");
    EXPECT_FALSE(Enabled(Cell("RXA6")));
    EXPECT_TRUE(Enabled(Apply()));
    EXPECT_FALSE(Enabled(Ctl<QPushButton>("BTN_LoadLVDSMapping")));

    const int d = DeviceOfType(dev.type);
    ASSERT_GE(d, 0);
    // The device must hold every card on the bench.
    ASSERT_EQ(Core().GetDevice(d)->cardCount, static_cast<int>(cards.size()));
    ASSERT_NO_FATAL_FAILURE(Open(d, InputOfType(d, dev.inputType)));
    ShowTab("LVDS");
    // Opening sends what the tab holds.
    ExpectCardsMapped(cards, *sim::LvdsMapByName("vesa8"), 8, "at open");
    ExpectSync(cards, true);
    // Once the open has sent the tab's map, Apply closes until something changes.
    EXPECT_FALSE(Enabled(Apply()));

    const char* presets[kLvdsPresetCount] = {"6bit", "jeita8", "jeita10", "vesa8", "vesa10"};
    const int presetDepths[kLvdsPresetCount] = {6, 8, 10, 8, 10};
    // Each preset disables the grid and the depth box and takes its depth from kLvdsModes. Its
    // Apply must reach every card and then close again.
    for (int p = 0; p < kLvdsPresetCount; ++p) {
        Choose(Mode(), p);
        EXPECT_FALSE(Enabled(Cell("RXA6")));
        EXPECT_FALSE(Enabled(Depth()));
        EXPECT_EQ(Depth()->currentIndex(), kLvdsModes[static_cast<size_t>(p)].depthIndex);
        Apply()->click();
        EXPECT_FALSE(Enabled(Apply()));
        ExpectCardsMapped(cards, *sim::LvdsMapByName(presets[p]), presetDepths[p], presets[p]);
    }
    consoletest::SaveScreenshot(Main(), std::string("lvds_preset_") + dev.name);

    // The custom mode keeps the applied preset's grid and leaves Apply closed.
    Choose(Mode(), kLvdsCustomMode);
    // The custom grid starts from the last preset applied, VESA 10, where RXE1 holds R9.
    EXPECT_EQ(Cell("RXE1")->text(), "R9");
    EXPECT_FALSE(Enabled(Apply()));
    EXPECT_TRUE(Enabled(Cell("RXA6")));
    // Fixed cells stay disabled even in custom mode.
    EXPECT_FALSE(Enabled(Cell("RXC6")));
    EXPECT_FALSE(Enabled(Cell("RXC4")));
    EXPECT_TRUE(Enabled(Depth()));
    // Typed in small letters, read as capitals.
    for (QObject* object : Main().Lvds().PinMapCells()) {
        auto* cell = static_cast<QLineEdit*>(object);
        const QString text = cell->text();
        // Each red cell is retyped as blue and each blue cell as red, in lower case and with the
        // same digit, which gives the map SwappedVesa10 builds.
        if (text.startsWith('R') || text.startsWith('B'))
            Type(cell, QString(text[0] == 'R' ? "b" : "r") + text[1]);
    }
    EXPECT_EQ(Cell("RXA0")->text(), "B0");
    EXPECT_EQ(Cell("RXA6")->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_TRUE(Enabled(Apply()));
    // Depth 8 on a 10-bit grid: bits 8 and 9 of each colour reach no output.
    Choose(Depth(), kLvdsDepth8);
    Apply()->click();
    const CellCodes custom = SwappedVesa10();
    ExpectCardsMapped(cards, custom, 8, "custom");

    // A cell with R and a space shows invalid and is sent as an unused pin.
    Type(Cell("RXE0"), "r x");
    // r becomes R, x is dropped and the space is kept, which leaves text that is invalid.
    EXPECT_EQ(Cell("RXE0")->text(), "R ");
    EXPECT_EQ(Cell("RXE0")->palette().color(QPalette::Base), QColor(255, 0, 0));
    Apply()->click();
    CellCodes unused = custom;
    unused[28 + 0] = -1;  // RXE0: lane 4, bit 0
    ExpectCardsMapped(cards, unused, 8, "R and a space");
    consoletest::SaveScreenshot(Main(), std::string("lvds_custom_") + dev.name);

    // The sync source, on every card.
    Choose(Ctl<QComboBox>("CB_SyncSource"), 0);
    // Index 0 sets the HS/VS bit on every card, and index 1 clears it.
    ExpectSync(cards, false);
    Choose(Ctl<QComboBox>("CB_SyncSource"), 1);
    ExpectSync(cards, true);
}

// Each case's name becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Devices, LvdsDeviceTest,
                         ::testing::Values(DeviceCase{"single", DEVICE_TYPE_LVDS, INPUT_TYPE_SLVDS, R"({ "cards": [
            { "model": "lvds", "serial": "L003F0501" } ] })"},
                                           DeviceCase{"array2", CARD_TYPE_LVDS_ARRAY2, INPUT_TYPE_D2LVDS,
                                                      R"({ "cards": [
            { "model": "lvds", "serial": "L001M0301", "array": "A" },
            { "model": "lvds", "serial": "L001S0302", "array": "A" } ] })"},
                                           DeviceCase{"array4", CARD_TYPE_LVDS_ARRAY4, INPUT_TYPE_OLVDS, R"({ "cards": [
            { "model": "lvds", "serial": "L002M0401", "array": "A" },
            { "model": "lvds", "serial": "L002S0402", "array": "A" },
            { "model": "lvds", "serial": "L002S0403", "array": "A" },
            { "model": "lvds", "serial": "L002S0404", "array": "A" } ] })"}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

TEST_F(LvdsTabTest, TypingStepsAlongTheRowAndDropsOtherKeys)
{
    ASSERT_NO_FATAL_FAILURE(OpenSingleCard());
    Choose(Mode(), kLvdsCustomMode);
    // x, comma and ! are dropped and g is upper-cased. After two characters, focus moves to the
    // next cell.
    Type(Cell("RXA6"), "x,g!7");
    EXPECT_EQ(Cell("RXA6")->text(), "G7");
    EXPECT_EQ(Main().focusWidget(), Cell("RXA5"));
    // RXB0 is followed by the fixed RXC6, which takes no focus.
    Type(Cell("RXB0"), "B1");
    // Focus stays on RXB0 because the cell after it is fixed and takes none.
    EXPECT_EQ(Main().focusWidget(), Cell("RXB0"));
    // Stepping wraps from RXE0 to RXA6. A control that is not a pin cell has no next cell.
    EXPECT_EQ(Main().Lvds().NextPinCell(Cell("RXE0")), Cell("RXA6"));
    EXPECT_EQ(Main().Lvds().NextPinCell(Mode()), nullptr);
    // One character stays put.
    Type(Cell("RXD3"), "R");
    EXPECT_EQ(Main().focusWidget(), Cell("RXD3"));
}

TEST_F(LvdsTabTest, MapFilesSaveAndLoadByteExact)
{
    ASSERT_NO_FATAL_FAILURE(OpenSingleCard());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("jeita10.csv").toStdString();
    auto& boxes = ui_.boxes;

    // Saving is closed while a preset is selected and opens in custom mode.
    Choose(Mode(), 2);
    EXPECT_FALSE(Enabled(Ctl<QPushButton>("BTN_SaveLVDSMapping")));
    Choose(Mode(), kLvdsCustomMode);
    Choose(Depth(), kLvdsDepth6);
    // This answers the next file dialog with this path, as if the operator had picked it.
    boxes.Script(RecordingUiPrompts::FileAnswer{FileChoice{path, 1}});
    Ctl<QPushButton>("BTN_SaveLVDSMapping")->click();
    const auto prompts = ui_.takePrompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, RecordingUiPrompts::Kind::SaveFile);
    EXPECT_EQ(prompts[0].file.title, "Save as Comma Separated Values");
    EXPECT_EQ(prompts[0].file.folder, QDir::homePath().toStdString());
    EXPECT_EQ(prompts[0].file.defaultExtension, "CSV");
    ASSERT_EQ(prompts[0].file.filters.size(), 1u);
    EXPECT_EQ(prompts[0].file.filters[0].description, "Comma Separated Values");
    // The folder of the saved file is stored, and the next load dialog opens there.
    EXPECT_EQ(Autoconfig::ReadProgramString("LastLVDSMapDir", ""), dir.path().toStdString());

    // The JEITA 10 grid followed by the depth-6 line, every line ending in CRLF.
    const std::string expected =
        ",6,5,4,3,2,1,0\r\n"
        "RXA,G4,R9,R8,R7,R6,R5,R4\r\n"
        "RXB,B5,B4,G9,G8,G7,G6,G5\r\n"
        "RXC,DE,VS,HS,B9,B8,B7,B6\r\n"
        "RXD,,B3,B2,G3,G2,R3,R2\r\n"
        "RXE,,B1,B0,G1,G0,R1,R0\r\n"
        "ColorDepth6\r\n";
    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), expected);
    saved.close();
    const std::vector<std::string> grid = GridTexts();

    // Another grid and depth; the load brings the saved ones back, starting in the last folder.
    Type(Cell("RXA6"), "B2");
    Type(Cell("RXE1"), " ");
    Choose(Depth(), kLvdsDepth10);
    boxes.Script(RecordingUiPrompts::FileAnswer{FileChoice{path, 1}});
    Ctl<QPushButton>("BTN_LoadLVDSMapping")->click();
    const auto loads = ui_.takePrompts();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].kind, RecordingUiPrompts::Kind::OpenFile);
    EXPECT_EQ(loads[0].file.title, "Open Bitmappings from a CSV file");
    EXPECT_EQ(loads[0].file.folder, dir.path().toStdString());
    EXPECT_EQ(GridTexts(), grid);
    EXPECT_EQ(Depth()->currentIndex(), kLvdsDepth6);

    // Saved again, the same bytes.
    const std::string again = dir.filePath("again.csv").toStdString();
    boxes.Script(RecordingUiPrompts::FileAnswer{FileChoice{again, 1}});
    Ctl<QPushButton>("BTN_SaveLVDSMapping")->click();
    // A save that succeeds shows no message box.
    EXPECT_TRUE(Boxes().empty());
    QFile second(QString::fromStdString(again));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll().toStdString(), expected);

    // Cancel does nothing.
    boxes.Script(RecordingUiPrompts::FileAnswer{std::nullopt});
    Ctl<QPushButton>("BTN_LoadLVDSMapping")->click();
    // On cancel, only the dialog itself is recorded.
    EXPECT_EQ(ui_.takePrompts().size(), 1u);
    EXPECT_EQ(GridTexts(), grid);
}

TEST_F(LvdsTabTest, MapFileErrorsKeepTheGridAndTheOldFile)
{
    ASSERT_NO_FATAL_FAILURE(OpenSingleCard());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returns the file's full path so it can go straight into a case.
    auto write = [&](const char* name, const std::string& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return dir.filePath(name).toStdString();
    };
    auto fifo = [&](const char* name) {
        EXPECT_EQ(mkfifo(dir.filePath(name).toLocal8Bit().constData(), 0600), 0);
        return dir.filePath(name).toStdString();
    };
    auto& boxes = ui_.boxes;
    Choose(Mode(), kLvdsCustomMode);
    // Every failing load below must leave exactly this grid.
    const std::vector<std::string> grid = GridTexts();

    struct Case {
        std::string path;
        std::string box;
        int depth;
    };
    // long.csv is seven bytes over kLvdsMappingFileLimit. notag.csv shows that the depth line is
    // applied before the parse fails, so depth 10 remains while the cells do not change.
    const Case cases[] = {
        {dir.filePath("missing.csv").toStdString(),
         "Failed to open file '" + dir.filePath("missing.csv").toStdString() + "'.\r\nNo such file or directory.",
         kLvdsDepth8},
        {dir.path().toStdString(),
         "Failed to open file '" + dir.path().toStdString() + "'.\r\n'" + dir.path().toStdString() +
             "' is not a regular file.",
         kLvdsDepth8},
        // Refused at once, not waited on.
        {fifo("pipe.csv"),
         "Failed to open file '" + dir.filePath("pipe.csv").toStdString() + "'.\r\n'" +
             dir.filePath("pipe.csv").toStdString() + "' is not a regular file.",
         kLvdsDepth8},
        {write("long.csv", "RXA,R1\n" + std::string(kLvdsMappingFileLimit, ' ')),
         "Cannot read file (File too long to be valid LVDS mapping file)", kLvdsDepth8},
        {write("notag.csv", "ColorDepth10\nR5,RXA,G1\n"),
         "Cannot parse CSV file - Missing fill position indication (RXA, RXB, RXC, RXD or RXE field)", kLvdsDepth10},
    };
    for (const Case& c : cases) {
        boxes.Script(RecordingUiPrompts::FileAnswer{FileChoice{c.path, 1}});
        Ctl<QPushButton>("BTN_LoadLVDSMapping")->click();
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.path;
        EXPECT_EQ(GridTexts(), grid) << c.path;
        EXPECT_EQ(Depth()->currentIndex(), c.depth) << c.path;
    }
    // Exactly at the limit is read.
    const std::string atLimit = "RXA,R1\n" + std::string(kLvdsMappingFileLimit - 7, ' ');
    boxes.Script(RecordingUiPrompts::FileAnswer{FileChoice{write("limit.csv", atLimit), 1}});
    Ctl<QPushButton>("BTN_LoadLVDSMapping")->click();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Cell("RXA6")->text(), "R1");

    // A folder that does not exist.
    boxes.Script(RecordingUiPrompts::FileAnswer{FileChoice{dir.filePath("no/such/map.csv").toStdString(), 1}});
    Ctl<QPushButton>("BTN_SaveLVDSMapping")->click();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Cannot save: Save file creation failed."});

    // A write that fails half way (the file size limit) leaves the old file whole.
    const std::string old = write("old.csv", "old map\r\n");
    boxes.Script(RecordingUiPrompts::FileAnswer{FileChoice{old, 1}});
    // Ignoring SIGXFSZ makes a write past the size limit fail instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 32 bytes is shorter than any map file, so the write stops part way.
    small.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Ctl<QPushButton>("BTN_SaveLVDSMapping")->click();
    // Restoring the old limit at once keeps later file writes in this process uncut.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Cannot save: Save file creation failed."});
    QFile kept(QString::fromStdString(old));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().toStdString(), "old map\r\n");
    // long, notag, limit and old make four regular files, so the failed save added none.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4) << "a temporary file was left";
}

TEST_F(LvdsTabTest, TheStoreBringsBackTheCustomGrid)
{
    ASSERT_NO_FATAL_FAILURE(OpenSingleCard());
    Choose(Mode(), kLvdsCustomMode);
    Type(Cell("RXD6"), "G9");
    Choose(Depth(), kLvdsDepth10);
    Choose(Ctl<QComboBox>("CB_SyncSource"), 0);
    const std::vector<std::string> grid = GridTexts();
    // Stopping the console writes the settings that the restart below reads back.
    StopConsole();

    StartToList();
    EXPECT_EQ(Mode()->currentIndex(), kLvdsCustomMode);
    EXPECT_EQ(GridTexts(), grid);
    EXPECT_EQ(Depth()->currentIndex(), kLvdsDepth10);
    EXPECT_TRUE(Enabled(Cell("RXD6")));
    EXPECT_EQ(Ctl<QComboBox>("CB_SyncSource")->currentIndex(), 0);
    // Opening the device sends the restored map and sync source.
    ASSERT_NO_FATAL_FAILURE(Open(0, 0));
    // Builds the model-order codes from the restored grid, the same conversion the presets test
    // uses.
    CellCodes codes{};
    for (int pin = 0; pin < kLvdsPinCount; ++pin)
        codes[static_cast<size_t>(kLvdsLaneBits * LvdsPinLane(pin) + LvdsPinBit(pin))] =
            LvdsPinCode(grid[static_cast<size_t>(pin)]);
    ExpectCardsMapped({&bench_->card(0)}, codes, 10, "restored");
    // Sync source 0 was chosen before the restart, so the HS/VS bit must be set.
    ExpectSync({&bench_->card(0)}, false);
    EXPECT_FALSE(Enabled(Apply()));

    // A preset restored rewrites the grid.
    Choose(Mode(), 1);
    StopConsole();
    StartToList();
    EXPECT_EQ(Cell("RXD6")->text(), "");
    EXPECT_EQ(Cell("RXA6")->text(), "G2");
    EXPECT_FALSE(Enabled(Cell("RXA6")));
}

TEST_F(LvdsTabTest, CropSetAndDisableChangeTheBlock)
{
    UseBench(R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101",
                  "inputs": { "hdmi": { "mode": "1920x1080p60" } } } ] })");
    WriteIni("[_ProgramConfig_]\nenable_crop=1\n");
    StartToList();
    ASSERT_NO_FATAL_FAILURE(Open(0, 0));
    trv::GrabThread* grab = Core().Grab();
    // Waits until the grab thread reports the full 1920 x 1080 source.
    ASSERT_TRUE(consoletest::PollUntil([&] { return grab->Width() == 1920 && grab->Height() == 1080; }));
    auto blockSize = [&] {
        int size = 0;
        TRVAPI_Property_Get(grab->SourceHandle(), PROP_BLOCK_SIZE, 4, &size);
        return size;
    };
    const int full = blockSize();
    // The block holds more than one byte per pixel.
    ASSERT_GT(full, 1920 * 1080);

    // Apply serves LVDS devices only: nothing is recorded, so it stays open.
    EXPECT_TRUE(Enabled(Apply()));
    // The handler is called directly on a device that is not LVDS. With nothing recorded, Apply
    // stays enabled.
    Main().Lvds().BTN_ApplyLVDSMappingClick(nullptr);
    EXPECT_TRUE(Enabled(Apply()));

    ShowTab("Crop");
    EXPECT_TRUE(MainControl<QWidget>("PNL_Crop")->isVisible());
    const char* fields[] = {"ED_CropLeft", "ED_CropTop", "ED_CropWidth", "ED_CropHeight"};
    // Fields keep digits only: "1x00" gives 100, "5-0" gives 50, "6a40" gives 640.
    const char* values[] = {"1x00", "5-0", "6a40", "480"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Ctl<QLineEdit>(fields[i])->text(), "0");
        Type(Ctl<QLineEdit>(fields[i]), values[i]);
    }
    EXPECT_EQ(Ctl<QLineEdit>("ED_CropWidth")->text(), "640");
    consoletest::SaveScreenshot(Main(), "crop");
    Ctl<QPushButton>("BTN_SetCrop")->click();
    EXPECT_TRUE(consoletest::PollUntil([&] { return grab->Width() == 640 && grab->Height() == 480; }))
        << grab->Width() << "x" << grab->Height();
    EXPECT_TRUE(consoletest::PollUntil([&] { return blockSize() < full; }));
    // The block shrinks by the pixels removed times bytes per pixel, (2,073,600 - 307,200) =
    // 1,766,400 pixels.
    EXPECT_EQ(full - blockSize(), (1920 * 1080 - 640 * 480) * (grab->BitsPerPixel() / 8));

    Ctl<QPushButton>("BTN_DisableCrop")->click();
    EXPECT_TRUE(consoletest::PollUntil([&] { return grab->Width() == 1920 && grab->Height() == 1080; }));
    EXPECT_TRUE(consoletest::PollUntil([&] { return blockSize() == full; }));

    // Outside the picture the card refuses the crop; an empty field counts as 0.
    Type(Ctl<QLineEdit>("ED_CropWidth"), "4000");
    Ctl<QLineEdit>("ED_CropTop")->clear();
    Ctl<QPushButton>("BTN_SetCrop")->click();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Set Cropping didn't work with error code -57"});
    // Disabling the crop leaves the card uncropped after the refused set.
    Ctl<QPushButton>("BTN_DisableCrop")->click();
}

}  // namespace
