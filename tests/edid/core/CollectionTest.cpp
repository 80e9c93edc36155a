#include "edid/core/ECCollection.h"
#include "edid/core/ECException.h"
#include "edid/core/ECFormat.h"
#include "edid/core/ECGenericFields.h"
#include "edid/core/ParseNumber.h"

#include "FakeWindow.h"
#include "ToyCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct SinkRecorder {
    void OnMessage(int level, const std::string& text) { messages.emplace_back(level, text); }
    ECMessageSink Sink() { return ECMessageSink::Bind<&SinkRecorder::OnMessage>(this); }
    std::vector<std::pair<int, std::string>> messages;
};

// A codec that builds two entries and then fails, like a codec that meets a
// structural fault half-way.
ECHelper* CreateFailing(ECEntry* root, int, int, uint8_t* bytes, ECTreeView* tree)
{
    ECEntry* block = ECEntry::NewChild(
        tree, root, ECHelper::CreateEntryInfo(ECT_KIND_GROUP, "Broken", ECDecoder(), ECEncoder(), "", ""), 0, bytes);
    ECEntry::NewChild(
        tree, block,
        ECHelper::CreateEntryInfo(ECT_KIND_INTEGER, "X", ECDecoder::Of<&DecodeZero>(), ECEncoder(), "", ""), 0, bytes);
    throw ECException("AddChild(): Failed to create listing object");
}
void ReleaseNothing(ECHelper*) {}
constexpr ECBlockCodec kFailing{&CreateFailing, &ReleaseNothing};
const ECBlockCodec* RecogniseFailing(const uint8_t* bytes, int length)
{
    return (length == 128 && bytes[0] == 0x66) ? &kFailing : nullptr;
}

TEST(ParseNumberTest, Table)
{
    struct Row {
        const char* text;
        int32_t value;
    } rows[] = {{"26", 26},
                {"$ff", 255},
                {"$FF", 255},
                {"0xff", 255},
                {"0XFF", 255},
                {"0x", 0},
                {"$", 0},
                {"", 0},
                {"12a", -1},
                {"-5", -1},
                {" 1", -1},
                {"0", 0},
                {"007", 7},
                {"4294967295", -1},
                {"4294967296", 0},
                {"$1g", -1},
                {"0x7fffffff", INT32_MAX},
                {"$80000000", INT32_MIN}};
    for (const Row& r : rows)
        EXPECT_EQ(ParseNumber(r.text), r.value) << r.text;
}

TEST(ECCollectionTest, RootEntriesAndCounter)
{
    SinkRecorder rec;
    ECCollection a(rec.Sink(), {});
    ECCollection b(rec.Sink(), {});
    const std::string nameA = a.GetRoot()->GetName();
    const std::string nameB = b.GetRoot()->GetName();
    int na = 0, nb = 0;
    ASSERT_EQ(std::sscanf(nameA.c_str(), "Collection %d", &na), 1);
    ASSERT_EQ(std::sscanf(nameB.c_str(), "Collection %d", &nb), 1);
    EXPECT_EQ(nb, na + 1);
    EXPECT_EQ(a.GetRoot()->GetPath(), ":");
    EXPECT_EQ(a.GetBlockCountEntry()->GetPath(), ":/Blocks in collection");
    EXPECT_EQ(a.GetBlockCountEntry()->GetHint(), "Click set to change config");
    EXPECT_EQ(a.GetBlockCountEntry()->GetKind(), ECT_KIND_ACTION);
    const std::string described = a.GetRoot()->GetValue().Text;
    EXPECT_NE(described.find("\r\nBlocks in collection=0"), std::string::npos) << described;
    EXPECT_EQ(described.rfind("Marovek E-EDID Codec=V", 0), 0u);
}

TEST(ECCollectionTest, AddBlockRefusals)
{
    SinkRecorder rec;
    ECCollection c(rec.Sink(), {&ToyCodec::Recognise, &RecogniseFailing});
    uint8_t zero[128] = {};
    EXPECT_EQ(c.AddBlock(zero, 128), -1);
    uint8_t other[128] = {0x01};
    EXPECT_EQ(c.AddBlock(other, 128), -1);
    uint8_t toy[128];
    ToyCodec::MakeBlock(toy, 1);
    EXPECT_EQ(c.AddBlock(toy, 127), -1);
    EXPECT_EQ(c.AddBlock(toy, 0), -1);
    EXPECT_EQ(c.AddBlock(nullptr, 128), -1);
    uint8_t failing[128] = {0x66};
    const size_t chain = c.GetRoot()->GetEncodeChain()->size();
    EXPECT_EQ(c.AddBlock(failing, 128), -1);
    EXPECT_EQ(c.GetRoot()->GetEncodeChain()->size(), chain);
    EXPECT_EQ(c.GetBlockCount(), 0);
    EXPECT_TRUE(rec.messages.empty());
}

TEST(ECCollectionTest, BlocksFollowTheCount)
{
    SinkRecorder rec;
    ECCollection c(rec.Sink(), {&ToyCodec::Recognise});
    uint8_t toy[128];
    ToyCodec::MakeBlock(toy, 1);
    EXPECT_EQ(c.AddBlock(toy, 128), 0);
    EXPECT_EQ(c.GetRoot()->FindByPath(":/Toy 0/Blocks seen")->GetInfo().Cached.Int, 1);
    ToyCodec::MakeBlock(toy, 2);
    EXPECT_EQ(c.AddBlock(toy, 128), 1);
    EXPECT_EQ(c.GetRoot()->FindByPath(":/Toy 0/Blocks seen")->GetInfo().Cached.Int, 2);
    EXPECT_EQ(c.GetRoot()->FindByPath(":/Toy 1/Blocks seen")->GetInfo().Cached.Int, 2);
    EXPECT_EQ(c.GetBlock(1)->GetBlockName(), "Toy block 1");
    EXPECT_EQ(c.GetBlock(2), nullptr);
    EXPECT_EQ(c.GetBlock(-1), nullptr);

    // A set re-encodes the checksum in the working bytes only.
    ECEntry* value = c.GetRoot()->FindByPath(":/toy 1/fields/value");
    ASSERT_NE(value, nullptr);
    c.SnapshotBlocks();
    value->SetValue(ECVariant::OfInt(100));
    const uint8_t* bytes = c.GetBlock(1)->GetBytes();
    EXPECT_EQ(bytes[2], 100);
    unsigned sum = 0;
    for (int i = 0; i < 128; ++i)
        sum += bytes[i];
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_EQ(c.GetBlock(1)->GetSnapshotBytes()[2], 2);
    value->SetValue(ECVariant::OfInt(201));
    EXPECT_EQ(bytes[2], 100);
    EXPECT_EQ(rec.messages.back(),
              std::make_pair(EC_LEVEL_ERROR, std::string("Out of range - Possible range 0 - 200")));

    c.ClearBlocks();
    EXPECT_EQ(c.GetBlockCount(), 0);
    EXPECT_EQ(c.GetRoot()->GetEncodeChain()->size(), 2u);
    EXPECT_EQ(c.GetBlockCountEntry()->GetInfo().Cached.Int, 0);
}

TEST(ECCollectionTest, CopyBytes)
{
    SinkRecorder rec;
    ECCollection c(rec.Sink(), {&ToyCodec::Recognise});
    uint8_t toy[128];
    ToyCodec::MakeBlock(toy, 9);
    ASSERT_EQ(c.AddBlock(toy, 128), 0);
    ECRootParser* b = c.GetBlock(0);
    uint8_t small[64] = {};
    EXPECT_EQ(b->CopyBytes(small, 64), 0);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(b->CopyBytes(nullptr, 500), 128);
    EXPECT_EQ(b->CopyBytes(small, 0), 128);
    uint8_t big[200] = {};
    EXPECT_EQ(b->CopyBytes(big, 200), 128);
    EXPECT_EQ(std::memcmp(big, toy, 128), 0);
}

TEST(ECCollectionTest, LogListKeeps1024Lines)
{
    FakeTreeView tree;
    FakeLogList log;
    SinkRecorder rec;
    ECCollection c(&tree, nullptr, &log, rec.Sink(), {&ToyCodec::Recognise});
    for (int i = 0; i < 1025; ++i)
        c.OnMessage(EC_LEVEL_PLAIN, ECFormat("line %d", i));
    ASSERT_EQ(log.items.size(), 1024u);
    EXPECT_EQ(log.items.front(), "line 1");
    EXPECT_EQ(log.selected, 1023);

    log.items.clear();
    c.OnMessage(EC_LEVEL_ERROR, "e");
    c.OnMessage(EC_LEVEL_WARNING, "w");
    c.OnMessage(EC_LEVEL_INFORMATION, "i");
    c.OnMessage(EC_LEVEL_BEGIN_UPDATE, "ignored");
    c.OnMessage(EC_LEVEL_PLAIN, "a\r\nb");
    EXPECT_EQ(log.items, (std::vector<std::string>{"Error: e", "Warning: w", "Information: i", "a", "b"}));
    // Every level goes on to the sink unchanged.
    ASSERT_GE(rec.messages.size(), 5u);
    EXPECT_EQ(rec.messages[rec.messages.size() - 2], std::make_pair(EC_LEVEL_BEGIN_UPDATE, std::string("ignored")));

    // Codec messages reach the log through the root.
    uint8_t toy[128];
    ToyCodec::MakeBlock(toy, 1);
    ASSERT_EQ(c.AddBlock(toy, 128), 0);
    c.GetRoot()->FindByPath(":/Toy 0/Fields/Value")->SetValue(ECVariant::OfInt(999));
    EXPECT_EQ(log.items.back(), "Error: Out of range - Possible range 0 - 200");

    ECCollection noLog(&tree, nullptr, nullptr, rec.Sink(), {});
    EXPECT_THROW(noLog.OnMessage(EC_LEVEL_ERROR, "x"), ECException);
}

}  // namespace
