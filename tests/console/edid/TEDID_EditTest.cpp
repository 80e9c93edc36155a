// The EDID window on model cards: reading an input's EEPROM into the codec,
// writing it back, the capacity check, the hot-plug pulse and its field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <map>
#include <vector>

#include "console/edid/TEDID_Edit.h"
#include "console/forms/Prompts.h"
#include "edid/api/ECPrimary.h"
#include "edid/blocks/QuickConfigTimings.h"
#include "edid/window/ECQtMenuColumns.h"
#include "edid/window/ECQtWindow.h"
#include "edid/window/TChangeCollectionDlg.h"
#include "edid/window/TECForm.h"
#include "sim/core/DefaultEdid.h"
#include "tests/console/support/ConsoleTestSupport.h"
#include "tests/edid/window/WindowTestSupport.h"
#include "tests/console/support/ScriptedPrompts.h"
#include "tests/device/cards/CardTestSupport.h"
#include "trvapi32.h"

namespace {

using trv::console::TEDID_Edit;
using Bytes = std::vector<uint8_t>;
using YesNo = trv::RecordingUiPrompts::YesNoAnswer;

constexpr char kConfirm[] =
    "This will update the flash-rom EDID block on an TRV-04 frame grabber.\r\n"
    "Existing data will be lost -- do you wish to proceed?";

// The engine's video grab worker as the window sees it.
struct GrabWorker final : trv::console::EdidSource {
    void* handle = nullptr;
    void* VideoSourceHandle() const override { return handle; }
};

Bytes Block(uint8_t tag, uint8_t fill, bool goodChecksum = true)
{
    Bytes b(128, fill);
    b[0] = tag;
    sim::FixEdidChecksum(b.data());
    if (!goodChecksum)
        b[127] ^= 0x55;
    return b;
}

Bytes Concat(std::initializer_list<Bytes> blocks)
{
    Bytes out;
    for (const Bytes& b : blocks)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

// An empty CEA-861 block.
Bytes Cea()
{
    return Bytes(BlockTemplates()[1].begin(), BlockTemplates()[1].end());
}

// A base block announcing the given number of extensions.
Bytes Base(int extensions)
{
    Bytes b(BlockTemplates()[0].begin(), BlockTemplates()[0].end());
    b[126] = static_cast<uint8_t>(extensions);
    sim::FixEdidChecksum(b.data());
    return b;
}

class EdidWindow : public cardtest::BenchFixture {
protected:
    void SetUp() override
    {
        cardtest::BenchFixture::SetUp();
        UseBench(R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101"},
                               {"model": "lvds", "serial": "L001M0301"},
                               {"model": "hdmi-dvi", "serial": "K001F0102"}]})");
        ASSERT_EQ(TRVAPI_Initialize(), 0);
        window = std::make_unique<TEDID_Edit>(grab);
        window->show();
        // What an earlier test left in the settings does not count here.
        window->CB_AutoHPD->setChecked(false);
        window->ED_HPD_Length->setText("150");
        auto* codecWindow = static_cast<ECQtWindow*>(ECPrimary::FromHandle(window->Codec())->GetWindow());
        form = codecWindow->Form();
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        if (grab.handle)
            TRVAPI_Device_ReleaseSourceHandle(&grab.handle);
        TRVAPI_Uninitialize();
        prompts.expectSettled();
        cardtest::BenchFixture::TearDown();
    }

    // Opens the video source of that input type, as the grab worker would.
    void Open(int inputType)
    {
        if (grab.handle)
            TRVAPI_Device_ReleaseSourceHandle(&grab.handle);
        int type = 0;
        for (int card = 0; TRVAPI_Device_Enum(card, &type) == 0; ++card)
            for (int input = 0; TRVAPI_Device_EnumInputs(card, input, &type) == 0; ++input)
                if (type == inputType) {
                    ASSERT_GT(TRVAPI_Device_GetSourceHandle(card, input, 0, &grab.handle), 0);
                    return;
                }
        FAIL() << "no input of type " << inputType;
    }
    sim::Eeprom24& Eeprom(sim::EdidInput input) { return *bench_->card(0).eeprom(input); }
    Bytes EepromBlocks(sim::EdidInput input, int n)
    {
        Bytes all = Eeprom(input).contents();
        all.resize(static_cast<size_t>(n) * 128);
        return all;
    }
    std::vector<sim::HotPlugEdge> Edges() { return bench_->card(0).vidIn().hotPlugEdges(); }

    int Count()
    {
        int n = -1;
        EC_GetBlockCount(window->Codec(), &n);
        return n;
    }
    Bytes CodecBlocks()
    {
        Bytes out;
        for (int i = 0; i < Count(); ++i) {
            std::array<uint8_t, 128> b{};
            EXPECT_EQ(EC_GetBlock(window->Codec(), i, b.data(), 128), 128);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }
    void SetCodecBlocks(const Bytes& bytes)
    {
        EC_ClearBlocks(window->Codec());
        for (size_t i = 0; i + 128 <= bytes.size(); i += 128)
            ASSERT_GE(EC_AddBlock(window->Codec(), bytes.data() + i, 128), 0);
    }
    void Read() { form->BTN_ReadEDID->click(); }
    // Selects the codec's entry at that path in the window's tree.
    void Select(const char* path)
    {
        ECEntry* entry = ECPrimary::FromHandle(window->Codec())->GetCollection().GetRoot()->FindByPath(path);
        ASSERT_NE(entry, nullptr) << path;
        form->LV_EDID_tree->setCurrentItem(reinterpret_cast<QTreeWidgetItem*>(entry->GetNode()));
    }
    // Presses "Write EDID" and answers the confirmation.
    void Write(bool yes)
    {
        prompts.boxes.Script(YesNo{yes});
        form->BTN_WriteEDID->click();
        auto asked = prompts.takePrompts();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front().text, kConfirm);
        // What followed the question stays for the test to take.
        for (size_t i = 1; i < asked.size(); ++i)
            followed.push_back(asked[i].text);
    }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> out = std::move(followed);
        followed.clear();
        for (auto& m : prompts.takeMessages())
            out.push_back(m);
        return out;
    }

    consoletest::ScriptedPrompts prompts;
    trv::console::ScopedPrompts scope{&prompts};
    GrabWorker grab;
    std::unique_ptr<TEDID_Edit> window;
    TECForm* form = nullptr;
    std::vector<std::string> followed;
};

TEST_F(EdidWindow, ReadsEditsAndWritesTheInputsEeprom)
{
    Open(INPUT_TYPE_HDMI);
    Read();
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(CodecBlocks(), EepromBlocks(sim::EdidInput::Hdmi, 2));

    // The product code through the window's editor.
    ASSERT_NO_FATAL_FAILURE(Select(":/0/Version/Vendor & Product ID/ID Product Code"));
    form->ED_Numeric->setText("0x1234");
    form->BTN_SetValue->click();
    const Bytes edited = CodecBlocks();
    EXPECT_EQ(edited[10], 0x34);
    EXPECT_EQ(edited[11], 0x12);
    edidwin::SaveScreenshot(*window, "edid_window");

    Write(true);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Succesfully wrote 2 blocks."});
    EXPECT_EQ(EepromBlocks(sim::EdidInput::Hdmi, 2), edited);
    EXPECT_TRUE(Edges().empty());
}

TEST_F(EdidWindow, NothingIsWrittenWithoutAYesOrBeyondTheEepromsBlocks)
{
    Open(INPUT_TYPE_DVI);
    const Bytes before = Eeprom(sim::EdidInput::Dvi).contents();
    SetCodecBlocks(Concat({Base(2), Cea(), Cea()}));
    Write(true);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Current EDID has 3 Blocks, but the target supports only 2 Blocks."});
    SetCodecBlocks(Base(0));
    Write(false);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Eeprom(sim::EdidInput::Dvi).contents(), before);
    // An empty codec has no block 0 to write.
    EC_ClearBlocks(window->Codec());
    Write(true);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Internal error, failed to retrieve block data."});
    EXPECT_EQ(Eeprom(sim::EdidInput::Dvi).contents(), before);
}

TEST_F(EdidWindow, WithoutASourceNothingIsReadOrWritten)
{
    SetCodecBlocks(Base(0));
    Read();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to open source"});
    EXPECT_EQ(CodecBlocks(), Base(0));
    Write(true);
    EXPECT_EQ(Messages(), std::vector<std::string>{"No Source is open"});
}

TEST_F(EdidWindow, ReadStopsAtTheFirstBlockItCannotHold)
{
    struct Case {
        const char* name;
        Bytes eeprom;
        int held;
        std::string report;
    };
    const Bytes unknown = Block(0x70, 0x11, false);
    const std::vector<Case> cases = {
        {"no extensions", Base(0), 1, ""},
        {"refused block 1", Concat({Base(2), unknown, Cea()}), 1, "1 blocks read, 3 blocks expected"},
        {"more than the card", Concat({Base(200), Cea(), Cea(), Cea()}), 4, "4 blocks read, 201 blocks expected"},
    };
    Open(INPUT_TYPE_HDMI);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = c.eeprom;
        image.resize(512, 0xFF);
        Eeprom(sim::EdidInput::Hdmi).load(image);
        Read();
        EXPECT_EQ(Messages(), c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report});
        // The codec keeps the blocks it holds; the base block's extension
        // count and checksum follow them.
        const Bytes held = CodecBlocks();
        ASSERT_EQ(held.size(), 128u * c.held);
        for (size_t i = 0; i < held.size(); ++i) {
            if (i != 126 && i != 127) {
                EXPECT_EQ(held[i], image[i]) << i;
            }
        }
    }
}

TEST_F(EdidWindow, WriteAfterAReadThatStoppedLeavesTheLaterSlotsAlone)
{
    Open(INPUT_TYPE_HDMI);
    Bytes image = Concat({Base(1), Block(0x70, 0x22, false)});
    image.resize(512, 0xFF);
    Eeprom(sim::EdidInput::Hdmi).load(image);
    Read();
    EXPECT_EQ(Messages(), std::vector<std::string>{"1 blocks read, 2 blocks expected"});
    ASSERT_EQ(Count(), 1);
    Write(true);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Succesfully wrote 1 blocks."});
    const Bytes after = Eeprom(sim::EdidInput::Hdmi).contents();
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 128), CodecBlocks());
    EXPECT_EQ(Bytes(after.begin() + 128, after.end()), Bytes(image.begin() + 128, image.end()));
}

TEST_F(EdidWindow, KeptExtensionBlockGoesBackToItsSlot)
{
    Open(INPUT_TYPE_HDMI);
    const Bytes displayId = Block(0x70, 0x00);
    if (EC_AddBlock(window->Codec(), displayId.data(), 128) < 0)
        GTEST_SKIP() << "this codec refuses extension blocks it cannot read";
    Bytes image = Concat({Base(1), displayId});
    image.resize(512, 0xFF);
    Eeprom(sim::EdidInput::Hdmi).load(image);
    Read();
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(CodecBlocks(), Bytes(image.begin(), image.begin() + 256));
    Write(true);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Succesfully wrote 2 blocks."});
    EXPECT_EQ(Eeprom(sim::EdidInput::Hdmi).contents(), image);
}

TEST_F(EdidWindow, FailedBaseBlockReadKeepsTheEdits)
{
    SetCodecBlocks(Concat({Base(1), Cea()}));
    const Bytes edits = CodecBlocks();
    Open(INPUT_TYPE_SLVDS);
    Read();
    EXPECT_EQ(Messages(), std::vector<std::string>{"0 blocks read, 1 blocks expected"});
    EXPECT_EQ(CodecBlocks(), edits);
}

TEST_F(EdidWindow, AutomaticPulseFollowsASuccessfulWriteOnly)
{
    Open(INPUT_TYPE_HDMI);
    window->CB_AutoHPD->setChecked(true);
    window->ED_HPD_Length->setText("40");
    EC_ClearBlocks(window->Codec());
    Write(true);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Internal error, failed to retrieve block data."});
    EXPECT_TRUE(Edges().empty());
    EXPECT_FALSE(window->PulseRunning());

    SetCodecBlocks(Base(0));
    Write(true);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Succesfully wrote 1 blocks."});
    ASSERT_EQ(Edges().size(), 1u);
    EXPECT_EQ(Edges()[0].line, sim::HotPlugLine::Hdmi);
    EXPECT_TRUE(Edges()[0].low);
    EXPECT_TRUE(window->PulseRunning());
    EXPECT_EQ(window->HPD_Timer->interval(), 40);
    EXPECT_FALSE(window->BTN_GenerateHPD->isEnabled());
    // The window stays while the line is low.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(consoletest::WaitUntil([&] { return !window->PulseRunning(); }));
    ASSERT_EQ(Edges().size(), 2u);
    EXPECT_EQ(Edges()[1].line, sim::HotPlugLine::Hdmi);
    EXPECT_FALSE(Edges()[1].low);
    EXPECT_TRUE(window->BTN_GenerateHPD->isEnabled());
    EXPECT_TRUE(window->close());
}

TEST_F(EdidWindow, AWriteDuringAPulseRaisesTheLineFirst)
{
    Open(INPUT_TYPE_DVI);
    SetCodecBlocks(Base(0));
    window->ED_HPD_Length->setText("20000");
    window->BTN_GenerateHPD->click();
    ASSERT_TRUE(window->PulseRunning());
    Write(true);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Succesfully wrote 1 blocks."});
    EXPECT_FALSE(window->PulseRunning());
    const std::vector<sim::HotPlugEdge> edges = Edges();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].line, sim::HotPlugLine::Dvi);
    EXPECT_TRUE(edges[0].low);
    EXPECT_FALSE(edges[1].low);
}

TEST_F(EdidWindow, PulseEndsOnTheSourceItLowered)
{
    Open(INPUT_TYPE_HDMI);
    window->ED_HPD_Length->setText("20000");
    window->BTN_GenerateHPD->click();
    ASSERT_TRUE(window->PulseRunning());
    // The worker holds another card's input by the tick: the line that went
    // low goes high again, and the other card sees nothing.
    void* first = grab.handle;
    grab.handle = nullptr;
    int type = 0;
    ASSERT_EQ(TRVAPI_Device_Enum(2, &type), 0);
    ASSERT_GT(TRVAPI_Device_GetSourceHandle(2, 0, 0, &grab.handle), 0);
    window->HPD_TimerTimer();
    EXPECT_EQ(Edges().size(), 2u);
    EXPECT_FALSE(Edges().back().low);
    EXPECT_TRUE(bench_->card(2).vidIn().hotPlugEdges().empty());
    TRVAPI_Device_ReleaseSourceHandle(&first);

    // The console ends a pulse before it changes the input, and hiding or
    // destroying the window ends one too.
    window->BTN_GenerateHPD->click();
    window->EndHpdPulse();
    EXPECT_FALSE(window->PulseRunning());
    window->BTN_GenerateHPD->click();
    window->hide();
    EXPECT_FALSE(window->PulseRunning());
    window->show();
    window->BTN_GenerateHPD->click();
    window.reset();
    const std::vector<sim::HotPlugEdge> edges = bench_->card(2).vidIn().hotPlugEdges();
    ASSERT_EQ(edges.size(), 6u);
    for (size_t i = 0; i < edges.size(); ++i)
        EXPECT_EQ(edges[i].low, i % 2 == 0) << i;
}

TEST_F(EdidWindow, HpdLengthTakesDigitsWithinItsRange)
{
    QLineEdit* edit = window->ED_HPD_Length;
    edit->setText("150");
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClicks(edit, "x-");
    EXPECT_EQ(edit->text(), "150");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_7);
    EXPECT_EQ(edit->text(), "157");
    struct Case {
        const char* typed;
        const char* left;
    };
    for (const Case& c : {Case{"3", "5"}, Case{"99999", "20000"}, Case{"", "5"}, Case{"20000", "20000"}, Case{"5", "5"},
                          Case{"4", "5"}, Case{"20001", "20000"}, Case{"12ab", "12ab"}}) {
        edit->setText(c.typed);
        window->ED_HPD_LengthExit();
        EXPECT_EQ(edit->text().toStdString(), c.left) << c.typed;
    }
}

// The Quick Config submenus as the operator meets them: opened from the
// button, their items in columns of 22 (a new column at items 22, 44 and 66),
// picked with the keys or the mouse.
class QuickConfig : public EdidWindow {
protected:
    void SetUp() override
    {
        EdidWindow::SetUp();
        Open(INPUT_TYPE_HDMI);
        Read();
        ASSERT_EQ(Count(), 2);
    }
    // Selects the base block's third descriptor and opens the menu from its button.
    void OpenMenu()
    {
        ASSERT_NO_FATAL_FAILURE(Select(":/0/Version/18-Byte data blocks/Descriptor 3"));
        ASSERT_TRUE(form->BTN_QuickSetup->isVisible());
        QTest::mouseClick(form->BTN_QuickSetup, Qt::LeftButton);
        ASSERT_EQ(QApplication::activePopupWidget(), form->QuickSetup);
    }
    // A key as the desktop delivers it: to the window of the open pop-up.
    static void Key(Qt::Key key)
    {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup->windowHandle(), key);
    }
    // Opens the submenu of that top-level item (0 VESA, 1 CEA) with the keys.
    QMenu* OpenSubmenu(int item, const char* name)
    {
        for (int i = 0; i <= item; ++i)
            Key(Qt::Key_Down);
        Key(Qt::Key_Right);
        auto* submenu = form->QuickSetup->findChild<QMenu*>(name);
        EXPECT_EQ(QApplication::activePopupWidget(), submenu);
        return submenu;
    }
    // The item indexes of each column, left to right, by their places.
    static std::vector<std::vector<int>> Columns(QMenu* submenu, int items)
    {
        std::map<int, std::vector<int>> byX;
        for (int i = 0; i < items; ++i) {
            auto* item = submenu->findChild<QWidget*>(QString("Item%1").arg(i));
            EXPECT_NE(item, nullptr) << i;
            if (item)
                byX[item->mapTo(submenu, QPoint(0, 0)).x()].push_back(i);
        }
        std::vector<std::vector<int>> columns;
        for (auto& [x, column] : byX)
            columns.push_back(column);
        return columns;
    }
    static std::vector<int> Range(int first, int end)
    {
        std::vector<int> r;
        for (int i = first; i < end; ++i)
            r.push_back(i);
        return r;
    }
    Bytes Descriptor3()
    {
        const Bytes blocks = CodecBlocks();
        return Bytes(blocks.begin() + 0x5A, blocks.begin() + 0x5A + 18);
    }
    static Bytes Image(const QuickConfigTiming& row) { return Bytes(row.Image.begin(), row.Image.end()); }
};

TEST_F(QuickConfig, TablesBreakIntoColumnsOf22AndTheKeysWalkThem)
{
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    QMenu* vesa = OpenSubmenu(0, "VESATimings");
    ASSERT_NE(vesa, nullptr);
    EXPECT_EQ(Columns(vesa, 86),
              (std::vector<std::vector<int>>{Range(0, 22), Range(22, 44), Range(44, 66), Range(66, 86)}));
    const QList<QAction*> items = vesa->findChild<ECQtMenuColumns*>()->actions();
    ASSERT_EQ(items.size(), 86);
    EXPECT_EQ(items[21]->text(), "1280x720 60Hz") << "the first column ends";
    EXPECT_EQ(items[22]->text(), "1280x768 60Hz CVT RB") << "the second begins";
    for (int head : {22, 44, 66})
        EXPECT_EQ(vesa->findChild<QWidget*>(QString("Item%1").arg(head))->y(), vesa->findChild<QWidget*>("Item0")->y());
    edidwin::SaveScreenshot(*vesa, "quick_config_vesa_columns");

    // Opened, the first item is the current one; Right goes to the same row
    // of the next column, Up from a column's head round to its foot; Return
    // picks the current item.
    auto* columns = vesa->findChild<ECQtMenuColumns*>();
    EXPECT_EQ(columns->Current(), 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(columns->Current(), 22);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    EXPECT_EQ(columns->Current(), 67);
    Key(Qt::Key_Left);
    EXPECT_EQ(columns->Current(), 45);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(columns->Current(), 65) << "round to the column's foot";
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    EXPECT_EQ(columns->Current(), 66);
    Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the pick closes the menus";
    EXPECT_EQ(Descriptor3(), Image(VesaQuickConfigTimings()[66]));

    // Left in the first column goes back to the menu, which opens the CEA table.
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    ASSERT_NE(OpenSubmenu(0, "VESATimings"), nullptr);
    Key(Qt::Key_Left);
    EXPECT_EQ(QApplication::activePopupWidget(), form->QuickSetup);
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    QMenu* cea = form->QuickSetup->findChild<QMenu*>("CEATimings");
    ASSERT_EQ(QApplication::activePopupWidget(), cea);
    EXPECT_EQ(Columns(cea, 49), (std::vector<std::vector<int>>{Range(0, 22), Range(22, 44), Range(44, 49)}));
    const QList<QAction*> ceaItems = cea->findChild<ECQtMenuColumns*>()->actions();
    ASSERT_EQ(ceaItems.size(), 49);
    EXPECT_EQ(ceaItems[44]->text(), "2880X288P 50HZ C");
    EXPECT_EQ(ceaItems[48]->text(), "2880X576P 50HZ");
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(QuickConfig, AClickOnAnItemOfTheLastColumnAppliesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    QMenu* cea = OpenSubmenu(1, "CEATimings");
    ASSERT_NE(cea, nullptr);
    QWidget* last = cea->findChild<QWidget*>("Item48");
    ASSERT_NE(last, nullptr);
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Descriptor3(), Image(CeaQuickConfigTimings()[48]));
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

}  // namespace
