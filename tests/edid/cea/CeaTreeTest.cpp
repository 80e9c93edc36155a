// Rebuilding subtrees keeps the window's tree in step with the entries.
#include "CeaHarness.h"

#include "FakeWindow.h"

#include <gtest/gtest.h>

#include <set>

namespace {

void ExpectTreeMatchesEntries(const FakeTreeView& tree, CeaHarness& h, const char* step)
{
    std::set<const ECEntry*> withNodes;
    for (ECEntry* e : *h.collection.GetRoot()->GetEncodeChain())
        if (!(e->GetFlags() & ECT_EVENT_ONLY))
            withNodes.insert(e);
    EXPECT_EQ(tree.nodes.size(), withNodes.size()) << step;
    for (const auto& node : tree.nodes)
        EXPECT_TRUE(withNodes.count(node->entry)) << step << ": node of a gone entry " << node->caption;
    EXPECT_EQ(tree.unknownDeletes, 0) << step;
}

TEST(CeaTree, RebuildsKeepNodesAndEntriesInStep)
{
    FakeTreeView tree;
    FakeLogList log;
    {
        CeaHarness h(&tree, &log);
        ASSERT_EQ(h.Add(MakeCea({{0x63, 0, 0, 0}, {0x41, 0x10}}, {std::vector<uint8_t>(18, 0x11)}, 0x01)), 0);
        ExpectTreeMatchesEntries(tree, h, "loaded");
        const std::string vs = DataBlockPath(0) + "/Vendor specific data block";
        const std::string video = vs + "/Extension fields/HDMI Video present";
        const std::pair<std::string, int> edits[] = {
            {vs, 0},
            {vs + "/Extension fields", 1},
            {vs + "/Extension fields/Latency fields", 2},
            {video, 1},
            {video + "/3D_Multi_preset", 2},
            {video + "/HDMI_VIC_LEN", 2},
            {video + "/Additional 3D format info", 1},
            {video + "/Additional 3D format info/3D_Structure_1", 2},
            {DataBlockPath(1), 10},
            {DataBlockPath(1) + "/Interface Type", 0},
            {DataBlockPath(1) + "/Number of additional primary colors", 3},
            {BlockPath() + "/CEA Extensions Version/18-Byte Descriptors in this block", 2},
            {BlockPath() + "/CEA Extensions Version/CEA Data block count", 1},
            {BlockPath() + "/CEA Extensions Version/CEA Data block count", 3},
        };
        for (const auto& [path, value] : edits) {
            h.SetInt(path, value);
            ExpectTreeMatchesEntries(tree, h, path.c_str());
        }
        EXPECT_FALSE(log.items.empty());
    }
    // The collection's own root and count entry keep their nodes only while it lives.
    EXPECT_TRUE(tree.nodes.empty());
}

}  // namespace
