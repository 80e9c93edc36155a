#pragma once
// A codec made with its Qt window, as EC_Create(0x80000003) makes it.
#include "WindowTestSupport.h"

#include "eccodec.h"
#include "edid/api/ECPrimary.h"
#include "edid/window/ECQtWindow.h"
#include "edid/window/TECForm.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace edidwin {

using Block = std::array<uint8_t, 128>;

class CodecWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ECRegisterQtWindow();
        codec = EC_Create(static_cast<int>(0x80000003u));
        ASSERT_NE(codec, nullptr);
        EC_SetEditable(codec, 1);
        window = static_cast<ECQtWindow*>(ECPrimary::FromHandle(codec)->GetWindow());
        ASSERT_NE(window, nullptr);
        form = window->Form();
    }
    void TearDown() override
    {
        EC_Destroy(codec);
        EXPECT_EQ(hooks.unexpected, 0);
    }

    ECCollection& Collection() { return ECPrimary::FromHandle(codec)->GetCollection(); }
    int Count()
    {
        int n = -1;
        EC_GetBlockCount(codec, &n);
        return n;
    }
    Block Get(int i)
    {
        Block b{};
        EXPECT_EQ(EC_GetBlock(codec, i, b.data(), 128), 128) << "block " << i;
        return b;
    }
    std::vector<Block> All()
    {
        std::vector<Block> out;
        for (int i = 0; i < Count(); ++i)
            out.push_back(Get(i));
        return out;
    }
    int Add(const uint8_t* bytes) { return EC_AddBlock(codec, bytes, 128); }
    // Selects the entry of that path in the tree, as a click would.
    ECEntry* Select(const std::string& path)
    {
        ECEntry* entry = Collection().GetRoot()->FindByPath(path);
        EXPECT_NE(entry, nullptr) << path;
        if (!entry)
            return nullptr;
        auto* item = reinterpret_cast<QTreeWidgetItem*>(entry->GetNode());
        if (form->LV_EDID_tree->currentItem() == item)
            form->LV_EDID_treeClick();
        else
            form->LV_EDID_tree->setCurrentItem(item);
        EXPECT_EQ(form->LV_EDID_tree->currentItem(), item) << path;
        return entry;
    }

    ScriptedHooks hooks;
    EC_HANDLE codec = nullptr;
    ECQtWindow* window = nullptr;
    TECForm* form = nullptr;
};

}  // namespace edidwin
