// The block list dialog over a codec window: it opens from "Blocks in
// collection", works on a copy, and rebuilds the collection only on Apply.
#include "CodecFixture.h"
#include "EdidDecodeCheck.h"

#include "edid/window/TChangeCollectionDlg.h"
#include "edid/window/TxtField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <string>

namespace edidwin {
namespace {

const Block& BaseTemplate()
{
    return BlockTemplates()[0];
}
const Block& CeaTemplate()
{
    return BlockTemplates()[1];
}

class BlockListDialog : public CodecWindow {
protected:
    // Opens the dialog the way the operator does and lets drive work in it.
    void Run(std::function<void(TChangeCollectionDlg&)> drive)
    {
        hooks.ScriptModal([&](QDialog& d) { drive(static_cast<TChangeCollectionDlg&>(d)); });
        Select(":/Blocks in collection");
        form->BTN_SetValueClick();
    }
    static std::vector<std::string> Items(const TChangeCollectionDlg& d)
    {
        std::vector<std::string> out;
        for (int i = 0; i < d.LBOX_Blocks->count(); ++i)
            out.push_back(d.LBOX_Blocks->item(i)->text().toStdString());
        return out;
    }
    static void AddType(TChangeCollectionDlg& d, int type)
    {
        d.CB_BlockType->setCurrentIndex(type);
        d.CB_BlockTypeSelect();
        ASSERT_TRUE(d.BTN_Add->isEnabled());
        d.BTN_Add->click();
    }
    static void SelectRows(TChangeCollectionDlg& d, std::initializer_list<int> rows)
    {
        d.LBOX_Blocks->clearSelection();
        for (int r : rows)
            d.LBOX_Blocks->item(r)->setSelected(true);
    }
    std::vector<int> MapPositions()
    {
        std::vector<int> maps;
        for (int i = 0; i < Count(); ++i)
            if (Get(i)[0] == 0xF0)
                maps.push_back(i);
        return maps;
    }
    // A base block announcing n extensions, then n CEA blocks.
    void AddEdid(int extensions)
    {
        Block base = BaseTemplate();
        base[126] = static_cast<uint8_t>(extensions);
        FixChecksum(base.data());
        ASSERT_EQ(Add(base.data()), 0);
        for (int i = 0; i < extensions; ++i)
            ASSERT_GE(Add(CeaTemplate().data()), 0);
    }
};

TEST_F(BlockListDialog, OpensWithoutBlockMapsAndAppliesTheSameBlocks)
{
    Block base = BaseTemplate();
    base[126] = 2;
    FixChecksum(base.data());
    ASSERT_EQ(Add(base.data()), 0);
    ASSERT_EQ(Add(BlockTemplates()[2].data()), 1);
    ASSERT_EQ(Add(CeaTemplate().data()), 2);
    const std::vector<Block> before = All();
    ASSERT_EQ(EC_SetViewFlags(codec, EC_VIEW_SHOW), 1);
    form->BTN_ShowHex->click();

    Run([&](TChangeCollectionDlg& d) {
        EXPECT_EQ(Items(d), (std::vector<std::string>{"Block 0 [VESA EDID]", "Block 2 [CEA 861]"}));
        EXPECT_TRUE(d.CB_UseBME->isChecked());
        SaveScreenshot(d, "block_list_dialog");
        d.BTN_Apply->click();
        // The old blocks are gone while the dialog's loop still runs; the hex
        // view paints from its own copies.
        form->HexView->repaint();
    });
    EXPECT_EQ(All(), before);
    EXPECT_TRUE(form->BlockListDialog->WorkingList().empty());
}

TEST_F(BlockListDialog, BlockMapsGoBetweenItemsAtOneAndOneHundredTwentyEight)
{
    struct Case {
        int items;
        bool maps;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{1, true, {}}, Case{3, false, {}}, Case{2, true, {1}}, Case{200, true, {1, 128}}}) {
        SCOPED_TRACE(c.items);
        EC_ClearBlocks(codec);
        AddEdid(0);
        Run([&](TChangeCollectionDlg& d) {
            for (int i = 1; i < c.items; ++i)
                AddType(d, 1);
            d.CB_UseBME->setChecked(c.maps);
            d.BTN_Apply->click();
        });
        EXPECT_EQ(MapPositions(), c.expected);
        ASSERT_EQ(Count(), c.items + static_cast<int>(c.expected.size()));
        // The items keep their order around the maps.
        EXPECT_EQ(Get(0)[0], 0x00);
        for (int i = 1; i < Count(); ++i) {
            if (Get(i)[0] != 0xF0) {
                EXPECT_EQ(Get(i)[0], 0x02) << i;
            }
        }
    }
    // Unticking the option drops every map.
    Run([&](TChangeCollectionDlg& d) {
        EXPECT_TRUE(d.CB_UseBME->isChecked());
        d.CB_UseBME->setChecked(false);
        d.BTN_Apply->click();
    });
    EXPECT_TRUE(MapPositions().empty());
    EXPECT_EQ(Count(), 200);
}

TEST_F(BlockListDialog, AddNamesNewItemsAndNeedsATypeEachTime)
{
    AddEdid(0);
    Run([&](TChangeCollectionDlg& d) {
        EXPECT_FALSE(d.BTN_Add->isEnabled());
        AddType(d, 0);
        // The type is cleared: a second Add needs a type again.
        EXPECT_EQ(d.CB_BlockType->currentIndex(), -1);
        EXPECT_FALSE(d.BTN_Add->isEnabled());
        AddType(d, 0);
        AddType(d, 1);
        EXPECT_EQ(Items(d), (std::vector<std::string>{"Block 0 [VESA EDID]", "New [0] Base EDID", "New [1] Base EDID",
                                                      "New [2] CEA 861-E"}));
        d.BTN_Cancel->click();
    });
    Run([&](TChangeCollectionDlg& d) {
        AddType(d, 1);
        EXPECT_EQ(Items(d).back(), "New [0] CEA 861-E");
        d.BTN_Apply->click();
    });
    ASSERT_EQ(Count(), 2);
    // The CEA template goes to the card with a valid checksum.
    EXPECT_EQ(Get(1), CeaTemplate());
    EXPECT_TRUE(ChecksumGood(Get(1).data()));
}

TEST_F(BlockListDialog, DeleteAndMoveActOnTheSelection)
{
    AddEdid(3);
    Run([&](TChangeCollectionDlg& d) {
        EXPECT_FALSE(d.BTN_Delete->isEnabled());
        SelectRows(d, {0});
        EXPECT_TRUE(d.BTN_Delete->isEnabled());
        EXPECT_TRUE(d.BTN_MoveDown->isEnabled());
        EXPECT_FALSE(d.BTN_MoveUp->isEnabled());
        d.BTN_MoveDown->click();
        EXPECT_EQ(Items(d)[1], "Block 0 [VESA EDID]");
        EXPECT_TRUE(d.LBOX_Blocks->item(1)->isSelected());
        SelectRows(d, {3});
        EXPECT_FALSE(d.BTN_MoveDown->isEnabled());
        EXPECT_TRUE(d.BTN_MoveUp->isEnabled());
        SelectRows(d, {0, 2});
        EXPECT_FALSE(d.BTN_MoveDown->isEnabled());
        EXPECT_FALSE(d.BTN_MoveUp->isEnabled());
        d.BTN_Delete->click();
        EXPECT_EQ(Items(d), (std::vector<std::string>{"Block 0 [VESA EDID]", "Block 3 [CEA 861]"}));
        EXPECT_FALSE(d.BTN_Delete->isEnabled());
        d.BTN_Apply->click();
    });
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Get(0)[0], 0x00);
    EXPECT_EQ(Get(1)[0], 0x02);
}

TEST_F(BlockListDialog, CancelCloseAndEmptyApply)
{
    AddEdid(1);
    const std::vector<Block> before = All();
    for (const bool close : {false, true}) {
        Run([&](TChangeCollectionDlg& d) {
            AddType(d, 1);
            SelectRows(d, {0});
            d.BTN_Delete->click();
            if (close)
                d.close();
            else
                d.BTN_Cancel->click();
            EXPECT_TRUE(d.WorkingList().empty());
        });
        EXPECT_EQ(All(), before);
    }
    Run([&](TChangeCollectionDlg& d) {
        SelectRows(d, {0, 1});
        d.BTN_Delete->click();
        d.BTN_Apply->click();
    });
    EXPECT_EQ(Count(), 0);
}

TEST_F(BlockListDialog, KeptExtensionBlockIsAnItemLikeAnyOther)
{
    // A DisplayID extension: no codec of its own, a good checksum.
    Block displayId{};
    displayId[0] = 0x70;
    displayId[1] = 0x12;
    FixChecksum(displayId.data());
    Block base = BaseTemplate();
    base[126] = 1;
    FixChecksum(base.data());
    ASSERT_EQ(Add(base.data()), 0);
    if (Add(displayId.data()) < 0)
        GTEST_SKIP() << "this codec refuses extension blocks it cannot read";
    const std::vector<Block> before = All();
    Run([&](TChangeCollectionDlg& d) {
        ASSERT_EQ(Items(d).size(), 2u);
        d.BTN_Apply->click();
    });
    EXPECT_EQ(All(), before);
    // With block maps the kept block moves behind the first map unchanged.
    Run([&](TChangeCollectionDlg& d) {
        d.CB_UseBME->setChecked(true);
        d.BTN_Apply->click();
    });
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(MapPositions(), std::vector<int>{1});
    EXPECT_EQ(Get(2), displayId);
}

TEST_F(BlockListDialog, AppliedEdidReadsWithoutChecksumFaults)
{
    if (!edidtest::EdidDecodeInstalled())
        GTEST_SKIP() << "edid-decode is not installed";
    ASSERT_EQ(Add(BaseTemplate().data()), 0);
    Run([&](TChangeCollectionDlg& d) {
        AddType(d, 1);
        AddType(d, 1);
        d.CB_UseBME->setChecked(true);
        d.BTN_Apply->click();
    });
    ASSERT_EQ(Count(), 4);
    std::vector<uint8_t> edid;
    for (const Block& b : All())
        edid.insert(edid.end(), b.begin(), b.end());
    const std::string out = edidtest::EdidDecodeCheck(edid);
    ASSERT_NE(out.find("Block 3"), std::string::npos) << out;
    EXPECT_EQ(out.find("Invalid checksum"), std::string::npos) << out;
    EXPECT_EQ(out.find("should be"), std::string::npos) << out;
}

}  // namespace
}  // namespace edidwin
