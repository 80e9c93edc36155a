// A base block shown in a window's tree: nodes follow the entries, the
// colour entry takes the caption its first decode names, and a rebuild
// leaves no stale node behind.
#include "edid/api/ECPrimary.h"
#include "edid/api/ECStandardRecognisers.h"

#include "FakeWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

FakeWindow* g_window = nullptr;
std::unique_ptr<ECWindow> MakeWindow()
{
    auto w = std::make_unique<FakeWindow>();
    g_window = w.get();
    return w;
}

TEST(WindowTreeTest, NodesFollowTheBaseBlock)
{
    ECPrimary codec(MakeWindow(), ECStandardRecognisers());
    FakeWindow& w = *g_window;
    std::vector<uint8_t> b(128, 0);
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(b.data(), header, 8);
    b[18] = 1;
    b[19] = 4;
    b[20] = 0x80;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += b[static_cast<size_t>(i)];
    b[127] = static_cast<uint8_t>(0u - sum);
    ASSERT_EQ(codec.AddBlock(b.data(), 128), 0);
    EXPECT_EQ(w.begins, w.ends);

    const size_t entries = codec.GetCollection().GetRoot()->GetEncodeChain()->size();
    EXPECT_EQ(w.tree.nodes.size(), entries);
    bool colour = false;
    for (const auto& n : w.tree.nodes) {
        EXPECT_EQ(n->caption, n->entry->GetName());
        colour = colour || n->caption == "Supported Color encoding formats";
    }
    EXPECT_TRUE(colour);

    ECEntry* version = codec.GetCollection().GetRoot()->FindByPath(":/0/Version");
    version->SetValue(ECVariant::OfInt(3));
    CallRethinkFunction(version);
    EXPECT_EQ(w.tree.nodes.size(), codec.GetCollection().GetRoot()->GetEncodeChain()->size());
    EXPECT_EQ(w.tree.unknownDeletes, 0);
    // The log got the propagation lines.
    EXPECT_FALSE(w.log.items.empty());

    codec.ClearBlocks();
    EXPECT_EQ(w.tree.nodes.size(), 2u);
}

}  // namespace
