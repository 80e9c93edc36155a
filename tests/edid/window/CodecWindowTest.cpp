// The codec window on real blocks: every field kind edited through its
// editor, what the hex view marks, the title, the quick-config menu, files,
// the log and the bottom panels.
#include "CodecFixture.h"
#include "EdidDecodeCheck.h"

#include "edid/cea/CeaTables.h"
#include "edid/window/ECQtMenuColumns.h"
#include "edid/window/TChangeCollectionDlg.h"
#include "edid/window/TxtField.h"
#include "sim/core/DefaultEdid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace edidwin {
namespace {

const std::string kVendor = ":/0/Version/Vendor & Product ID";
const std::string kFeatures = ":/0/Version/Basic Display Parameters and Features/Feature Support";
const std::string kDescriptor1 = ":/0/Version/18-Byte data blocks/Descriptor 1";
const std::string kDescriptor3 = ":/0/Version/18-Byte data blocks/Descriptor 3";

std::string Text(const QLabel* label)
{
    return label->text().toStdString();
}

// A CEA block carrying the VESA display device data block.
Block CeaWithDisplayDevice()
{
    Block b{};
    b[0] = 0x02;
    b[1] = 0x03;
    std::copy(kDefaultVddiImage, kDefaultVddiImage + 32, b.begin() + 4);
    b[2] = 4 + 32;
    FixChecksum(b.data());
    return b;
}

using Block18 = std::array<uint8_t, 18>;

class CodecWindowTest : public CodecWindow {
protected:
    QAction* FindMenuItem(const std::string& submenu, const std::string& row) const
    {
        for (QAction* a : form->QuickSetup->actions())
            if (a->menu() && a->text().toStdString() == submenu)
                if (auto* columns = a->menu()->findChild<ECQtMenuColumns*>())
                    for (QAction* item : columns->actions())
                        if (item->text().toStdString() == row)
                            return item;
        return nullptr;
    }
    void SetUp() override
    {
        CodecWindow::SetUp();
        ASSERT_EQ(EC_SetViewFlags(codec, EC_VIEW_SHOW | 3), 1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    void AddDefaultHdmi()
    {
        const std::vector<uint8_t> edid = sim::DefaultEdid(sim::EdidKind::Hdmi);
        for (size_t i = 0; i + 128 <= edid.size(); i += 128)
            ASSERT_GE(Add(edid.data() + i), 0);
    }
    void AddTemplateBase()
    {
        Block base = BlockTemplates()[0];
        base[126] = 0;
        FixChecksum(base.data());
        ASSERT_EQ(Add(base.data()), 0);
    }
    // The bytes the hex view marks, as (block, offset).
    std::set<std::pair<int, int>> Marked() const
    {
        std::set<std::pair<int, int>> out;
        for (int b = 0; b < form->HexView->BlockCount(); ++b)
            for (int i = 0; i < 128; ++i)
                if (form->HexView->IsMarked(b, i))
                    out.emplace(b, i);
        return out;
    }
    static std::set<std::pair<int, int>> Changed(const std::vector<Block>& a, const std::vector<Block>& b)
    {
        std::set<std::pair<int, int>> out;
        for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
            for (int i = 0; i < 128; ++i)
                if (a[k][static_cast<size_t>(i)] != b[k][static_cast<size_t>(i)])
                    out.emplace(static_cast<int>(k), i);
        return out;
    }
    // Runs a change and checks what every change must leave: good checksums
    // on the blocks it touched and exactly the changed bytes marked.
    std::vector<Block> Change(const std::function<void()>& change)
    {
        const std::vector<Block> before = All();
        change();
        const std::vector<Block> after = All();
        const auto changed = Changed(before, after);
        EXPECT_FALSE(changed.empty());
        for (const auto& [block, offset] : changed)
            EXPECT_TRUE(ChecksumGood(after[static_cast<size_t>(block)].data())) << "block " << block;
        EXPECT_EQ(Marked(), changed);
        return after;
    }
};

TEST_F(CodecWindowTest, EveryFieldKindSetsItsBytes)
{
    AddTemplateBase();
    ASSERT_EQ(Add(CeaWithDisplayDevice().data()), 1);
    const std::string vddi = ":/1/CEA Extensions Version/CEA Data block count/Data block 0 Type";
    struct Case {
        const char* kind;
        std::string path;
        std::function<void()> edit;
        std::function<void(const std::vector<Block>&)> check;
    };
    const std::vector<Case> cases = {
        {"integer", kVendor + "/Week of manufacture", [&] { form->ED_Numeric->setText("23"); },
         [](const std::vector<Block>& b) { EXPECT_EQ(b[0][16], 23); }},
        {"hex", kVendor + "/ID Product Code", [&] { form->ED_Numeric->setText("$beef"); },
         [](const std::vector<Block>& b) {
             EXPECT_EQ(b[0][10], 0xEF);
             EXPECT_EQ(b[0][11], 0xBE);
         }},
        {"real", ":/0/Version/Display x,y Chromacity coordinates/Red X", [&] { form->ED_General->setText("0.640"); },
         // 0.640 x 1024 = 655: high eight bits in byte 27, low two in byte 25 bits 7-6.
         [](const std::vector<Block>& b) {
             EXPECT_EQ(b[0][27], 655 >> 2);
             EXPECT_EQ(b[0][25] >> 6, 655 & 3);
         }},
        {"text", kVendor + "/ID Manufacturer Name", [&] { form->ED_General->setText("ABC"); },
         // Compressed ASCII: five bits a letter, A = 1.
         [](const std::vector<Block>& b) {
             EXPECT_EQ(b[0][8], 0x04);
             EXPECT_EQ(b[0][9], 0x43);
         }},
        {"bit", kFeatures + "/Standby mode", [&] { form->CH_Bit->setChecked(true); },
         [](const std::vector<Block>& b) { EXPECT_EQ(b[0][24] & 0x80, 0x80); }},
        {"selection by index", ":/0/Version/Basic Display Parameters and Features/Display Color Type",
         [&] { form->CB_Selection->setCurrentIndex(0); },
         [](const std::vector<Block>& b) { EXPECT_EQ(b[0][24] & 0x18, 0x00); }},
        {"selection by text", vddi + "/Interface Type/Lanes / Channels",
         [&] { form->CB_Selection->setCurrentIndex(form->CB_Selection->findText("4")); },
         [](const std::vector<Block>& b) { EXPECT_EQ(b[1][4 + 2] & 0x0F, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::vector<Block> after = Change([&] {
            Select(c.path);
            ASSERT_FALSE(form->PNL_Editors->isHidden());
            ASSERT_FALSE(form->BTN_SetValue->isHidden());
            EXPECT_EQ(form->BTN_SetValue->text(), "Set");
            c.edit();
            form->BTN_SetValue->click();
        });
        c.check(after);
    }
}

TEST_F(CodecWindowTest, EnterInAnEditorSets)
{
    AddTemplateBase();
    Change([&] {
        Select(kVendor + "/ID Serial Number");
        form->ED_Numeric->setText("0x12345678");
        QTest::keyClick(form->ED_Numeric, Qt::Key_Return);
    });
    EXPECT_EQ(Get(0)[12], 0x78);
    EXPECT_EQ(Get(0)[15], 0x12);
    EXPECT_EQ(form->ED_Numeric->selectedText(), form->ED_Numeric->text());
    EXPECT_EQ(Text(form->LB_CurrentVal), "Current Value = 0x12345678");
    // The next Set takes a new snapshot: only its own bytes stay marked.
    Change([&] {
        Select(kVendor + "/Week of manufacture");
        form->ED_Numeric->setText("7");
        QTest::keyClick(form->ED_Numeric, Qt::Key_Enter);
    });
}

TEST_F(CodecWindowTest, ComputedActionGroupAndLabelEntries)
{
    // Reserved bits that are set: "Re-calculate" clears them.
    Block base = BlockTemplates()[0];
    base[126] = 0;
    base[20] |= 0x06;
    FixChecksum(base.data());
    ASSERT_EQ(Add(base.data()), 0);
    Select(":/0/Version/Basic Display Parameters and Features/Video Signal Interface/Reserved bits");
    EXPECT_TRUE(form->PNL_Editors->isHidden());
    EXPECT_EQ(form->BTN_SetValue->text(), "Re-calculate");
    EXPECT_EQ(Text(form->LB_CurrentVal), "Current Value = Bad");
    Change([&] { form->BTN_SetValue->click(); });
    EXPECT_EQ(Get(0)[20], 0x80);
    EXPECT_EQ(Marked(), (std::set<std::pair<int, int>>{{0, 20}, {0, 127}}));
    EXPECT_EQ(Text(form->LB_CurrentVal), "Current Value = Good");

    // The action entry: Set opens the block list dialog; Cancel changes nothing.
    Select(":/Blocks in collection");
    EXPECT_EQ(form->BTN_SetValue->text(), "Set");
    EXPECT_EQ(Text(form->LB_CurrentVal), "Current Value = 1");
    EXPECT_EQ(Text(form->LB_NewValueDetails), "New Value (Click set to change config):");
    const std::vector<Block> before = All();
    hooks.ScriptModal([](QDialog& d) { d.findChild<QPushButton*>("BTN_Cancel")->click(); });
    form->BTN_SetValue->click();
    EXPECT_EQ(All(), before);

    // A group lists its children's lines in the details grid.
    Select(kVendor);
    EXPECT_TRUE(form->PNL_RW_Access->isHidden());
    ASSERT_FALSE(form->PNL_R_Access->isHidden());
    std::set<std::string> keys;
    for (int r = 0; r < form->VLE_ValueList->rowCount(); ++r)
        keys.insert(form->VLE_ValueList->item(r, 0)->text().toStdString());
    EXPECT_TRUE(keys.count("ID Product Code"));
    EXPECT_EQ(Text(form->LB_ValueDetails), Text(form->LB_ValueName));

    // The block map's label shows only its details.
    Block map = BlockTemplates()[2];
    ASSERT_EQ(Add(map.data()), 1);
    ASSERT_GE(Add(BlockTemplates()[1].data()), 2);
    ECEntry* label = nullptr;
    for (ECEntry* e : *Collection().GetRoot()->GetEncodeChain())
        if (e->GetKind() == ECT_KIND_LABEL && e->GetNode() && (e->GetFlags() & ECT_SHOW_DETAILS))
            label = e;
    ASSERT_NE(label, nullptr);
    Select(label->GetPath());
    EXPECT_TRUE(form->PNL_RW_Access->isHidden());
    EXPECT_FALSE(form->PNL_R_Access->isHidden());
    EXPECT_GT(form->VLE_ValueList->rowCount(), 0);
}

TEST_F(CodecWindowTest, ReadOnlyAndNotEditable)
{
    AddDefaultHdmi();
    const std::vector<Block> before = All();
    Select(":/0/Version/Extension flag");
    EXPECT_FALSE(form->PNL_RW_Access->isHidden());
    EXPECT_EQ(Text(form->LB_CurrentVal), "Current Value = 1");
    EXPECT_TRUE(form->PNL_Editors->isHidden());
    EXPECT_TRUE(form->PNL_SetPanel->isHidden());
    form->BTN_SetValueClick();
    EXPECT_EQ(All(), before);

    EC_SetEditable(codec, 0);
    Select(kDescriptor1);
    EXPECT_TRUE(form->BTN_SetValue->isHidden());
    EXPECT_TRUE(form->BTN_QuickSetup->isHidden());
    Select(kVendor + "/Week of manufacture");
    form->ED_Numeric->setText("9");
    QTest::keyClick(form->ED_Numeric, Qt::Key_Return);
    form->BTN_SetValueClick();
    EXPECT_EQ(All(), before);
    // Show Hex still works.
    form->BTN_ShowHex->click();
    EXPECT_FALSE(form->PNL_Hex->isHidden());
}

TEST_F(CodecWindowTest, TitleLosesLeadingLevelsToFit)
{
    AddDefaultHdmi();
    Select(kVendor);
    EXPECT_EQ(Text(form->LB_ValueName), "Details of \"" + kVendor + "\"");
    const std::string deep = kDescriptor1 + "/Horizontal addressable video";

    form->Splitter1->setSizes({form->width() - 160, 160});
    QTest::qWait(0);
    Select(deep);
    const std::string title = Text(form->LB_ValueName);
    // "..." stands for whole leading levels of the path.
    const std::string prefix = "Details of \"...";
    ASSERT_EQ(title.rfind(prefix, 0), 0u) << title;
    const std::string rest = title.substr(prefix.size(), title.size() - prefix.size() - 1);
    ASSERT_GE(deep.size(), rest.size() + 1);
    EXPECT_EQ(deep.substr(deep.size() - rest.size()), rest);
    EXPECT_EQ(deep[deep.size() - rest.size() - 1], '/');
    // A path without "/" is shown whole.
    Select(":");
    EXPECT_EQ(Text(form->LB_ValueName), "Details of \":\"");
}

TEST_F(CodecWindowTest, SelectionOutsideItsListIsInvalid)
{
    Block base = BlockTemplates()[0];
    base[126] = 0;
    base[19] = 7;  // EDID 1.7
    FixChecksum(base.data());
    ASSERT_EQ(Add(base.data()), 0);
    Select(":/0/Version");
    EXPECT_EQ(form->CB_Selection->currentIndex(), -1);
    EXPECT_EQ(Text(form->LB_CurrentVal), "Current Value = [INVALID] V1.7");
}

TEST_F(CodecWindowTest, QuickConfigWritesTheTablesImages)
{
    AddDefaultHdmi();
    struct Case {
        const char* submenu;
        const char* row;
        Block18 image;
    };
    const std::vector<Case> cases = {
        {"VESA Timings",
         "1920x1080 60Hz",
         {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E}},
        {"CEA Timings",
         "640X480P 59.94HZ/60HZ",
         {0xD5, 0x09, 0x80, 0xA0, 0x20, 0xE0, 0x2D, 0x10, 0x10, 0x60, 0xA2, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const std::vector<Block> after = Change([&] {
            Select(kDescriptor3);
            ASSERT_FALSE(form->BTN_QuickSetup->isHidden());
            QAction* item = FindMenuItem(c.submenu, c.row);
            ASSERT_NE(item, nullptr);
            // Opening the menu takes the snapshot; the item writes the image.
            form->QuickSetup->popup(QPoint(0, 0));
            item->trigger();
            form->QuickSetup->hide();
        });
        EXPECT_TRUE(std::equal(c.image.begin(), c.image.end(), after[0].begin() + 0x5A));
        EXPECT_EQ(Text(form->LB_CurrentVal), "Current Value = Detailed Timing Descriptor");
    }
    SaveScreenshot(*form, "codec_window_quick_config");
}

TEST_F(CodecWindowTest, QuickConfigMenuGoesWithTheBlocks)
{
    AddDefaultHdmi();
    Select(kDescriptor3);
    ASSERT_NE(FindMenuItem("VESA Timings", "640x480 60Hz"), nullptr);
    EC_ClearBlocks(codec);
    QTest::qWait(0);
    EXPECT_TRUE(form->QuickSetup->actions().isEmpty());
    // Blocks added again fill it anew for their descriptor.
    AddDefaultHdmi();
    Select(kDescriptor3);
    EXPECT_NE(FindMenuItem("CEA Timings", "640X480P 59.94HZ/60HZ"), nullptr);
}

TEST_F(CodecWindowTest, HexViewLinesAndSize)
{
    AddDefaultHdmi();
    form->BTN_ShowHex->click();
    ASSERT_FALSE(form->PNL_Hex->isHidden());
    const std::vector<QString> lines = form->HexView->TextLines();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Block-0");
    EXPECT_TRUE(lines[1].startsWith("0000  00 ff ff ff  ff ff ff 00")) << lines[1].toStdString();
    EXPECT_EQ(lines[10], "Block-1");
    EXPECT_TRUE(lines[11].startsWith("0080  02 03")) << lines[11].toStdString();
    const int h = form->HexView->LineHeight();
    EXPECT_EQ(form->HexView->height(), 19 * h + 12);

    EC_ClearBlocks(codec);
    EXPECT_EQ(form->HexView->height(), std::max(1, 12 - h));
    EXPECT_TRUE(form->HexView->TextLines().empty());
}

TEST_F(CodecWindowTest, SaveAndLoadBothFormats)
{
    AddDefaultHdmi();
    const std::vector<Block> blocks = All();
    TempDir dir;
    struct Case {
        int filter;
        const char* name;
        const char* expectedFile;
    };
    for (const Case& c : {Case{1, "edid", "edid.ECD"}, Case{2, "edid", "edid.BIN"}}) {
        SCOPED_TRACE(c.expectedFile);
        hooks.ScriptFile([&](const ECFileRequest& r) {
            // The user picks the type; the dialog adds its extension.
            return ECFileChoice{ECWithDefaultExtension(dir.Path(c.name), r.TypeChange(c.filter)), c.filter};
        });
        form->BTN_SaveBlocks->click();
        std::ifstream in(dir.Path(c.expectedFile), std::ios::binary);
        const std::string file(std::istreambuf_iterator<char>(in), {});
        if (c.filter == 2) {
            ASSERT_EQ(file.size(), 256u);
            EXPECT_TRUE(
                std::equal(blocks[1].begin(), blocks[1].end(), reinterpret_cast<const uint8_t*>(file.data()) + 128));
            if (edidtest::EdidDecodeInstalled()) {
                const std::string out = edidtest::EdidDecodeCheck(std::vector<uint8_t>(file.begin(), file.end()));
                EXPECT_NE(out.find("Block 1, CTA-861 Extension Block"), std::string::npos) << out;
                EXPECT_EQ(out.find("Invalid checksum"), std::string::npos) << out;
            }
        } else {
            EXPECT_EQ(file.rfind(";Created with Marovek EDID Editor library\r\n", 0), 0u);
        }

        EC_ClearBlocks(codec);
        hooks.ScriptFile([&](const ECFileRequest&) { return ECFileChoice{dir.Path(c.expectedFile), 1}; });
        form->BTN_LoadBlocks->click();
        EXPECT_EQ(All(), blocks);
    }
    ASSERT_EQ(hooks.fileRequests.size(), 4u);
    // Each dialog starts where the last file of its kind was chosen.
    EXPECT_EQ(hooks.fileRequests[0].Folder, "");
    EXPECT_EQ(hooks.fileRequests[2].Folder, dir.Dir());
    EXPECT_EQ(hooks.fileRequests[1].Folder, "");
    EXPECT_EQ(hooks.fileRequests[3].Folder, dir.Dir());
    const ECFileRequest& save = hooks.fileRequests[0];
    EXPECT_EQ(save.DefaultExtension, ".ECD");
    ASSERT_EQ(save.Filters.size(), 2u);
    EXPECT_EQ(save.Filters[1].Description, "Binary files");
    EXPECT_EQ(save.Filters[1].Patterns, (std::vector<std::string>{"*.BIN", "*.bin"}));
    EXPECT_EQ(save.TypeChange(3), "");
    EXPECT_EQ(hooks.fileRequests[1].Filters.size(), 3u);
    EXPECT_EQ(hooks.fileRequests[1].Filters[2].Description, "Any file");
    // A cancelled dialog does nothing.
    hooks.ScriptFile([](const ECFileRequest&) { return std::nullopt; });
    form->BTN_LoadBlocks->click();
    EXPECT_EQ(All(), blocks);
}

TEST_F(CodecWindowTest, LogKeepsTheNewestLines)
{
    for (int i = 0; i < 1100; ++i)
        Collection().OnMessage(EC_LEVEL_WARNING, "line " + std::to_string(i));
    ASSERT_EQ(form->LB_Log->count(), 1024);
    EXPECT_EQ(form->LB_Log->item(0)->text(), "Warning: line 76");
    EXPECT_EQ(form->LB_Log->currentRow(), 1023);
}

TEST_F(CodecWindowTest, LogPanelAndSplitters)
{
    AddDefaultHdmi();
    EXPECT_TRUE(form->LB_Log->isHidden());
    EXPECT_EQ(form->PNL_Bottom->height(), 35);
    form->BTN_ShowLog->click();
    QTest::qWait(0);
    EXPECT_FALSE(form->LB_Log->isHidden());
    EXPECT_EQ(form->PNL_Bottom->height(), 110);
    form->Splitter2->setSizes({form->Splitter2->height() - 150, 150});
    form->BTN_ShowLog->click();
    QTest::qWait(0);
    EXPECT_EQ(form->LogPanelHeight, 150);
    EXPECT_EQ(form->PNL_Bottom->height(), 35);

    int width = 40;
    EXPECT_TRUE(TECForm::Splitter1CanResize(width));
    EXPECT_EQ(width, 100);
    EXPECT_FALSE(TECForm::Splitter2CanResize(89));
    EXPECT_TRUE(TECForm::Splitter2CanResize(90));
}

TEST_F(CodecWindowTest, Screenshot)
{
    AddDefaultHdmi();
    form->BTN_ShowHex->click();
    form->BTN_ShowLog->click();
    Collection().OnMessage(EC_LEVEL_INFORMATION, "Loaded the card's EDID");
    Select(kVendor + "/ID Product Code");
    form->ED_Numeric->setText("0x2A17");
    form->BTN_SetValue->click();
    ASSERT_FALSE(Marked().empty());
    SaveScreenshot(*form, "codec_window");
}

}  // namespace
}  // namespace edidwin
