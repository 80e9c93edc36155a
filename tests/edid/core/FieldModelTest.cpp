#include "edid/core/ECEntry.h"
#include "edid/core/ECException.h"
#include "edid/core/ECGenericFields.h"
#include "edid/core/ECHelper.h"

#include "FakeWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds small trees by hand and records the root's messages.
class Tree {
public:
    explicit Tree(ECTreeView* view = nullptr) : view_(view)
    {
        root = std::make_unique<ECEntry>(view_, nullptr,
                                         ECHelper::CreateEntryInfo(ECT_KIND_GROUP | ECT_KEY_NAME, "Root",
                                                                   ECDecoder::Of<&DecodeZero>(), ECEncoder(), "", ":"),
                                         0, nullptr, ECRethink());
        root->Message = ECMessageSink::Bind<&Tree::OnMessage>(this);
    }

    ECEntry* Add(ECEntry* parent, uint32_t flags, const std::string& name, ECDecoder dec = ECDecoder(),
                 ECEncoder enc = ECEncoder(), int32_t param = 0, uint8_t* data = nullptr, const std::string& list = "")
    {
        return ECEntry::NewChild(view_, parent, ECHelper::CreateEntryInfo(flags, name, dec, enc, "", list), param,
                                 data);
    }
    ECEntry* Byte(ECEntry* parent, const std::string& name, uint8_t* data)
    {
        return Add(parent, ECT_KIND_INTEGER, name, ECDecoder::Of<&DecodeByte>(), ECEncoder::Of<&EncodeByte>(), 0, data);
    }

    static ECVariant DecodeByte(int32_t, uint8_t* d, EntryInfo&) { return ECVariant::OfInt(d[0]); }
    static void EncodeByte(int32_t, uint8_t* d, EntryInfo&, const ECVariant& v) { d[0] = static_cast<uint8_t>(v.Int); }

    void OnMessage(int level, const std::string& text) { messages.emplace_back(level, text); }

    ECTreeView* view_;
    std::unique_ptr<ECEntry> root;
    std::vector<std::pair<int, std::string>> messages;
};

ECVariant DecodeIndex(int32_t, uint8_t* d, EntryInfo&)
{
    ECVariant v;
    v.SetIntNoText(d[0]);
    return v;
}
ECVariant DecodeTwoAndAHalf(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant::OfReal(2.5);
}
ECVariant DecodeEmpty(int32_t, uint8_t*, EntryInfo&)
{
    return ECVariant();
}
void EncodeIncrement(int32_t, uint8_t* d, EntryInfo&, const ECVariant&)
{
    d[0] = static_cast<uint8_t>(d[0] + 1);
}

TEST(ECVariantTest, SettersFillAllThreeViews)
{
    ECVariant v;
    EXPECT_EQ(v.Int, 0);
    EXPECT_EQ(v.Real, 0.0);
    EXPECT_EQ(v.Text, "");

    v.SetInt(-7);
    EXPECT_EQ(v.Text, "-7");
    EXPECT_EQ(v.Real, -7.0);
    v.SetUnsigned(0xFFFFFFFFu);
    EXPECT_EQ(v.Int, -1);
    EXPECT_EQ(v.Real, 4294967295.0);
    EXPECT_EQ(v.Text, "4294967295");
    EXPECT_EQ(v.GetUnsigned(), 0xFFFFFFFFu);
    v.SetBool(2);
    EXPECT_EQ(v.Int, 0);
    EXPECT_FALSE(v.IsTrue());
    v.SetBool(1);
    EXPECT_TRUE(v.IsTrue());
    EXPECT_EQ(v.Text, "1");
    v.SetReal(-2.75);
    EXPECT_EQ(v.Int, -2);
    EXPECT_EQ(v.Text, "-2.75");
    v.SetReal(1e300);  // must not be undefined behaviour
    EXPECT_EQ(v.Int, INT32_MAX);
    v.SetText("12.5 MHz");
    EXPECT_EQ(v.Int, 12);
    EXPECT_EQ(v.Real, 12.5);
    EXPECT_EQ(v.Text, "12.5 MHz");
    v.SetText("abc");
    EXPECT_EQ(v.Int, 0);
    EXPECT_EQ(v.Real, 0.0);
    v.SetIntNoText(5);
    EXPECT_EQ(v.Int, 5);
    EXPECT_EQ(v.Real, 0.0);
    EXPECT_EQ(v.Text, "");
}

TEST(ECHelperTest, CreateEntryInfoDefaultsFormatByFlagBits)
{
    struct Row {
        uint32_t flags;
        const char* list;
    } rows[] = {{ECT_KIND_REAL, "%g"},           {ECT_KIND_TEXT, "%g"},   {ECT_KIND_GROUP, "%g"},
                {ECT_KIND_COMPUTED, "%g"},       {ECT_KIND_ACTION, "%g"}, {ECT_KIND_HEX, "%x"},
                {ECT_KIND_SELECTION_TEXT, "%x"}, {ECT_KIND_INTEGER, ""},  {ECT_KIND_BIT, ""}};
    for (const Row& r : rows) {
        auto info = ECHelper::CreateEntryInfo(r.flags, "n", ECDecoder(), ECEncoder(), "", "");
        EXPECT_EQ(info->List, r.list) << "flags " << r.flags;
        EXPECT_EQ(info->TrueText, "Yes");
        EXPECT_EQ(info->FalseText, "No");
    }
    EXPECT_EQ(ECHelper::CreateEntryInfo(ECT_KIND_HEX, "n", ECDecoder(), ECEncoder(), "", "%04x")->List, "%04x");
}

TEST(ECEntryPathTest, PathsAndEventOnly)
{
    Tree t;
    ECEntry* blocks = t.Add(t.root.get(), ECT_KIND_ACTION, "Blocks in collection", ECDecoder::Of<&DecodeZero>());
    ECEntry* group = t.Add(t.root.get(), ECT_KIND_GROUP, "Base Block", ECDecoder::Of<&DecodeZero>());
    ECEntry* keyed = t.Add(group, ECT_KIND_INTEGER | ECT_KEY_NAME, "Shown Name", ECDecoder::Of<&DecodeZero>(),
                           ECEncoder(), 0, nullptr, "Key");
    ECEntry* event = t.Add(group, ECT_KIND_INTEGER | ECT_EVENT_ONLY, "Trigger", ECDecoder::Of<&DecodeZero>());

    EXPECT_EQ(t.root->GetPath(), ":");
    EXPECT_EQ(blocks->GetPath(), ":/Blocks in collection");
    EXPECT_EQ(keyed->GetPath(), ":/Base Block/Key");
    EXPECT_EQ(event->GetPath(), "\xC2\xA7");
    EXPECT_FALSE(ECEntry::MatchPattern("*", event->GetPath()));
    EXPECT_FALSE(ECEntry::MatchPattern("*x", event->GetPath()));

    EXPECT_EQ(t.root->FindByPath(":/BLOCKS IN COLLECTION"), blocks);
    EXPECT_EQ(t.root->FindByPath(":/base block/key"), keyed);
    EXPECT_EQ(t.root->FindByPath(":/Base Block/Shown Name"), nullptr);
    EXPECT_EQ(t.root->FindByPath(":/Blocks*"), blocks);
    // Mode 0 only: a "*" never reaches a deeper level.
    EXPECT_EQ(t.root->FindByPath(":/*/key"), keyed);

    EXPECT_THROW(t.Add(event, ECT_KIND_INTEGER, "Child", ECDecoder::Of<&DecodeZero>()), ECException);
    try {
        t.Add(event, ECT_KIND_INTEGER, "Child", ECDecoder::Of<&DecodeZero>());
    } catch (const ECException& e) {
        EXPECT_STREQ(e.what(), "AddChild(): Tried to create childs for ECT_EVENT_ONLY entry");
    }
    EXPECT_FALSE(event->HasChildren());
}

TEST(ECEntryPathTest, WildcardTable)
{
    struct Row {
        const char* pattern;
        const char* path;
        bool match;
    } rows[] = {
        {":/blocks*", ":/blocks in collection", true},
        {":/blocks*", ":/blocks in collection/x", false},
        {":/blocks*", ":/blocks", true},
        {":/blocks in collection", ":/blocks in collection", true},
        {":/b?ocks in collection", ":/blocks in collection", true},
        {":/toy 0/fields/*", ":/toy 0/fields/value", true},
        {":/toy 0/fields/*", ":/toy 0/fields", false},
        {":/toy 0/fields/*", ":/toy 0/fields/value/deeper", false},
        {":/*/value", ":/toy 0/value", true},
        {":/*/value", ":/toy 0/fields/value", false},
        {"*", ":", true},
        {"*", ":/x", false},
        {"?", ":", true},
        {"?", ":/", false},
        {"*/value", ":/toy 0/fields/value", true},
        {"*value", ":/a/b/c/value", true},
        {"*fields*", ":/toy 0/fields/value/deeper", true},
        {"*/x", ":/toy 0/y", false},
        {":", ":", true},
        {":", ":/a", false},
        {":/a", ":/b", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ECEntry::MatchPattern(r.pattern, r.path), r.match) << r.pattern << " vs " << r.path;
}

TEST(ECEntryValueTest, SetWithoutEncoderChangesNothing)
{
    Tree t;
    uint8_t byte = 9;
    ECEntry* ro =
        t.Add(t.root.get(), ECT_KIND_INTEGER, "RO", ECDecoder::Of<&Tree::DecodeByte>(), ECEncoder(), 0, &byte);
    ECEntry* dep = t.Byte(t.root.get(), "Dep", &byte);
    dep->AddDependency(":/RO");
    EXPECT_TRUE(ro->GetFlags() & ECT_READ_ONLY);
    ro->SetValue(ECVariant::OfInt(3));
    EXPECT_EQ(byte, 9);
    EXPECT_EQ(ro->GetInfo().Cached.Int, 9);
    EXPECT_TRUE(t.messages.empty());
}

TEST(ECEntryValueTest, ValueTexts)
{
    Tree t;
    uint8_t bytes[4] = {0xFF, 0x05, 0x01, 0x00};
    ECEntry* hex = t.Byte(t.root.get(), "Hex", &bytes[0]);
    hex->GetInfo().Flags = (hex->GetFlags() & ~ECT_KIND_MASK) | ECT_KIND_HEX;
    hex->GetInfo().List = "%x";
    EXPECT_EQ(hex->GetIntText(), "0xff");
    hex->GetInfo().Prefix = "<";
    hex->GetInfo().Suffix = ">";
    EXPECT_EQ(hex->GetIntText(), "<0xff>");

    ECEntry* sel = t.Add(t.root.get(), ECT_KIND_SELECTION, "Sel", ECDecoder::Of<&DecodeIndex>(), ECEncoder(), 0,
                         &bytes[1], "Zero\r\nOne\r\nTwo\r\n");
    EXPECT_EQ(sel->GetSelectionText(), "Index reference out of range");
    bytes[1] = 2;
    EXPECT_EQ(sel->GetSelectionText(), "Two");

    ECEntry* bit = t.Add(t.root.get(), ECT_KIND_BIT, "Bit", ECDecoder::Of<&DecodeBit>(), ECEncoder::Of<&EncodeBit>(), 0,
                         &bytes[2]);
    bit->GetInfo().TrueText = "On";
    EXPECT_EQ(bit->GetBitText(), "On");
    bit->SetValue(ECVariant::OfBool(0));
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bit->GetBitText(), "No");

    ECEntry* real = t.Add(t.root.get(), ECT_KIND_REAL, "Real", ECDecoder::Of<&DecodeTwoAndAHalf>());
    real->GetInfo().Suffix = " MHz";
    EXPECT_EQ(real->GetRealText(), "2.5 MHz");

    ECEntry* text = t.Add(t.root.get(), ECT_KIND_TEXT, "Text", ECDecoder::Of<&DecodeEmpty>());
    text->GetInfo().Prefix = "[";
    text->GetInfo().Suffix = "]";
    EXPECT_EQ(text->GetSelectionText(), "[]");
}

TEST(ECEntryValueTest, GenericBitAndReservedFields)
{
    uint8_t b = 0xA5;
    EntryInfo info;
    EXPECT_EQ(DecodeBit(0, &b, info).Int, 1);
    EXPECT_EQ(DecodeBit(1, &b, info).Int, 0);
    EncodeBit(1, &b, info, ECVariant::OfInt(1));
    EXPECT_EQ(b, 0xA7);
    EncodeBit(7, &b, info, ECVariant::OfInt(0));
    EXPECT_EQ(b, 0x27);
    // Only the low eight bits of the value are shifted in and the byte stays a byte.
    EncodeBit(4, &b, info, ECVariant::OfInt(0x101));
    EXPECT_EQ(b, 0x37);
    EXPECT_EQ(DecodeReservedBits(0xC0, &b, info).Text, "Good");
    EXPECT_EQ(DecodeReservedBits(0x30, &b, info).Text, "Bad");
    EncodeClearBits(0x30, &b, info, ECVariant());
    EXPECT_EQ(b, 0x07);
    EXPECT_EQ(DecodeZero(0, nullptr, info).Int, 0);
}

TEST(ECEntryValueTest, ChecksumTexts)
{
    uint8_t block[128] = {};
    EntryInfo info;
    EXPECT_EQ(DecodeChecksum(0, block, info).Text, "Good (00h)");
    block[127] = 0x05;
    // The stored byte is what was got, the sum of the others what was expected.
    EXPECT_EQ(DecodeChecksum(0, block, info).Text, "Bad (Expected 00h, Got 05h)");
    block[3] = 0x10;
    EncodeChecksum(0, block, info, ECVariant());
    EXPECT_EQ(block[127], 0xF0);
    EXPECT_EQ(DecodeChecksum(0, block, info).Text, "Good (F0h)");
}

TEST(ECEntryValueTest, ComposeChildValues)
{
    Tree t;
    uint8_t three = 3;
    for (bool labelFirst : {true, false}) {
        ECEntry* group = t.Add(t.root.get(), ECT_KIND_GROUP, "G");
        if (labelFirst)
            t.Add(group, ECT_KIND_LABEL, "L", ECDecoder::Of<&DecodeZero>());
        t.Byte(group, "A", &three);
        if (!labelFirst)
            t.Add(group, ECT_KIND_LABEL, "L", ECDecoder::Of<&DecodeZero>());
        EXPECT_EQ(group->GetValue().Text, "A=3\n");
        EXPECT_EQ(group->GetKind(), ECT_KIND_GROUP);
        EXPECT_TRUE(group->GetFlags() & ECT_READ_ONLY);
    }

    ECEntry* outer = t.Add(t.root.get(), ECT_KIND_GROUP, "Outer");
    t.Byte(outer, "A", &three);
    ECEntry* inner = t.Add(outer, ECT_KIND_GROUP, "Inner");
    t.Byte(inner, "B", &three);
    ECEntry* parentField = t.Byte(outer, "P", &three);
    t.Byte(parentField, "C", &three);
    EXPECT_EQ(outer->GetChildText(), "A=3\n = \nInner= \n = \nB=3\n = \nP=3\n = \nC=3\n");
}

TEST(ECEntryTreeTest, StructuralFaults)
{
    Tree t;
    try {
        ECEntry e(nullptr, nullptr,
                  ECHelper::CreateEntryInfo(ECT_KIND_INTEGER, "x", ECDecoder::Of<&DecodeZero>(), ECEncoder(), "", ""),
                  0, nullptr);
        FAIL();
    } catch (const ECException& e) {
        EXPECT_STREQ(e.what(), "Tried Constructing Root node with child node constructor");
    }

    ECEntry* a = t.Add(t.root.get(), ECT_KIND_GROUP, "A");
    try {
        CallRethinkFunction(a);
        FAIL();
    } catch (const ECException& e) {
        EXPECT_STREQ(e.what(), "CallRethinkFunction(): No rethink function specified for this entry");
    }

    ECEntry* b = t.Add(a, ECT_KIND_GROUP, "B");
    t.Add(b, ECT_KIND_INTEGER | ECT_RETHINK_ON_DEPEND, "Deep", ECDecoder::Of<&DecodeZero>());
    t.Add(a, ECT_KIND_INTEGER, "Plain", ECDecoder::Of<&DecodeZero>());
    const size_t chain = t.root->GetEncodeChain()->size();
    EXPECT_THROW(DeleteChilds(a), ECException);
    EXPECT_EQ(t.root->GetEncodeChain()->size(), chain);  // nothing deleted

    ECEntry* c = t.Add(t.root.get(), ECT_KIND_GROUP, "C");
    t.Add(c, ECT_KIND_INTEGER, "X", ECDecoder::Of<&DecodeZero>());
    t.Add(c, ECT_KIND_INTEGER, "Y", ECDecoder::Of<&DecodeZero>());
    DeleteChilds(c);
    EXPECT_FALSE(c->HasChildren());
    EXPECT_EQ(t.root->GetEncodeChain()->size(), chain + 1);
    EXPECT_EQ(t.root->FindByPath(":/C/X"), nullptr);
}

TEST(ECEntryTreeTest, TreeNodesFollowEntries)
{
    FakeTreeView view;
    {
        Tree t(&view);
        ECEntry* a = t.Add(t.root.get(), ECT_KIND_GROUP, "A");
        t.Add(a, ECT_KIND_INTEGER, "X", ECDecoder::Of<&DecodeZero>());
        t.Add(a, ECT_KIND_INTEGER | ECT_EVENT_ONLY, "Hidden", ECDecoder::Of<&DecodeZero>());
        ASSERT_EQ(view.nodes.size(), 3u);
        EXPECT_EQ(view.nodes[0]->parent, nullptr);
        EXPECT_EQ(view.nodes[1]->caption, "A");
        EXPECT_EQ(view.nodes[2]->parent, view.nodes[1].get());
        EXPECT_EQ(view.nodes[2]->entry->GetName(), "X");
        DeleteChilds(a);
        EXPECT_EQ(view.nodes.size(), 2u);
    }
    EXPECT_TRUE(view.nodes.empty());
    EXPECT_EQ(view.unknownDeletes, 0);
}

TEST(ECEntryMessageTest, MessagesReachTheRootSinkOrAreDropped)
{
    Tree t;
    ECEntry* a = t.Add(t.root.get(), ECT_KIND_GROUP, "A");
    ECEntry* x = t.Add(a, ECT_KIND_INTEGER, "X", ECDecoder::Of<&DecodeZero>());
    x->Message(EC_LEVEL_WARNING, "w");
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0], std::make_pair(EC_LEVEL_WARNING, std::string("w")));

    // A root that keeps its default forwarder drops messages (no recursion).
    t.root->Message = ECMessageSink::Bind<&ECEntry::ForwardMessage>(t.root.get());
    x->Message(EC_LEVEL_ERROR, "dropped");
    t.root->Message(EC_LEVEL_ERROR, "dropped");
    t.root->Message = ECMessageSink();
    x->Message(EC_LEVEL_ERROR, "dropped");
    EXPECT_EQ(t.messages.size(), 1u);
}

// Counts how often each entry re-evaluates and lets tests make loops.
struct Counter {
    static int calls;
    static ECVariant Changing(int32_t, uint8_t*, EntryInfo&) { return ECVariant::OfInt(++calls); }
};
int Counter::calls = 0;

TEST(ECEntryPropagationTest, ChecksumFollowsFieldChanges)
{
    Tree t;
    uint8_t block[128] = {};
    ECEntry* fields = t.Add(t.root.get(), ECT_KIND_GROUP, "Fields");
    ECEntry* value = t.Byte(fields, "Value", &block[2]);
    ECEntry* sum = t.Add(t.root.get(), ECT_KIND_TEXT | ECT_REENCODE_ON_DEPEND, "Checksum",
                         ECDecoder::Of<&DecodeChecksum>(), ECEncoder::Of<&EncodeChecksum>(), 0, block);
    sum->AddDependency(":/Fields/*");
    value->SetValue(ECVariant::OfInt(0x22));
    EXPECT_EQ(block[2], 0x22);
    EXPECT_EQ(block[127], 0xDE);
    EXPECT_EQ(sum->GetInfo().Cached.Text, "Good (DEh)");
    // The log of changed paths goes out at level 49 once more than one changed.
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0].first, EC_LEVEL_PLAIN);
    EXPECT_EQ(t.messages[0].second, "Changed value: :/fields/value\r\nChanged value: :/checksum");
}

TEST(ECEntryPropagationTest, SelfDependencyThrowsWithPath)
{
    Tree t;
    uint8_t b = 0;
    ECEntry* a = t.Byte(t.root.get(), "A", &b);
    ECEntry* bEntry = t.Add(t.root.get(), ECT_KIND_INTEGER, "B", ECDecoder::Of<&Counter::Changing>());
    bEntry->AddDependency(":/a");
    a->AddDependency(":/b");
    try {
        a->SetValue(ECVariant::OfInt(1));
        FAIL();
    } catch (const ECException& e) {
        EXPECT_EQ(std::string(e.what()), "Internal error: Node depending on itself:\r\n:/A");
    }
}

TEST(ECEntryPropagationTest, LoopStopsAfter1000Iterations)
{
    Tree t;
    uint8_t b = 0;
    ECEntry* origin = t.Byte(t.root.get(), "Origin", &b);
    ECEntry* x = t.Add(t.root.get(), ECT_KIND_INTEGER, "X", ECDecoder::Of<&Counter::Changing>());
    ECEntry* y = t.Add(t.root.get(), ECT_KIND_INTEGER, "Y", ECDecoder::Of<&Counter::Changing>());
    x->AddDependency(":/origin");
    x->AddDependency(":/y");
    y->AddDependency(":/x");
    origin->SetValue(ECVariant::OfInt(1));
    ASSERT_GE(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0], std::make_pair(EC_LEVEL_ERROR, std::string("Dependency iteration count has exceeded 1000 "
                                                                        "iterations! Probable cause is looped "
                                                                        "dependency.")));
    EXPECT_EQ(b, 1);
}

TEST(ECEntryPropagationTest, OncePerMatchingPatternAndCompareCached)
{
    Tree t;
    uint8_t b = 0;
    ECEntry* origin = t.Byte(t.root.get(), "Origin", &b);
    Counter::calls = 0;
    ECEntry* twice = t.Add(t.root.get(), ECT_KIND_INTEGER, "Twice", ECDecoder::Of<&Counter::Changing>());
    twice->AddDependency(":/origin");
    twice->AddDependency(":/orig*");
    twice->AddDependency(":/other");
    const int before = Counter::calls;
    origin->SetValue(ECVariant::OfInt(5));
    EXPECT_EQ(Counter::calls - before, 2);

    // With ECT_COMPARE_CACHED an unchanged value stops the spread.
    uint8_t same = 4;
    ECEntry* stable = t.Add(t.root.get(), ECT_KIND_INTEGER | ECT_COMPARE_CACHED, "Stable",
                            ECDecoder::Of<&Tree::DecodeByte>(), ECEncoder(), 0, &same);
    stable->AddDependency(":/origin");
    ECEntry* after = t.Add(t.root.get(), ECT_KIND_INTEGER, "After", ECDecoder::Of<&Counter::Changing>());
    after->AddDependency(":/stable");
    const int mid = Counter::calls;
    origin->SetValue(ECVariant::OfInt(6));
    EXPECT_EQ(Counter::calls - mid, 2);  // only "Twice"; "After" never ran
}

// A dependant that rebuilds its own children while the change spreads.
struct Rebuilder {
    static void Rethink(ECEntry& e)
    {
        DeleteChilds(&e);
        for (int i = 0; i < 3; ++i) {
            ECEntry* c =
                ECEntry::NewChild(nullptr, &e,
                                  ECHelper::CreateEntryInfo(ECT_KIND_INTEGER, "C" + std::to_string(i),
                                                            ECDecoder::Of<&Counter::Changing>(), ECEncoder(), "", ""),
                                  0, nullptr);
            c->AddDependency(":/origin");
        }
    }
};

TEST(ECEntryPropagationTest, RethinkRebuildingChildrenDuringPropagation)
{
    Tree t;
    uint8_t b = 0;
    ECEntry* origin = t.Byte(t.root.get(), "Origin", &b);
    ECEntry* r = new ECEntry(nullptr, t.root.get(),
                             ECHelper::CreateEntryInfo(ECT_KIND_INTEGER | ECT_RETHINK_ON_DEPEND, "R",
                                                       ECDecoder::Of<&Counter::Changing>(), ECEncoder(), "", ""),
                             0, nullptr, ECRethink::Of<&Rebuilder::Rethink>());
    r->AddDependency(":/origin");
    Rebuilder::Rethink(*r);
    for (int i = 0; i < 5; ++i)
        origin->SetValue(ECVariant::OfInt(i));
    EXPECT_EQ(r->GetChildCount(), 3);
    CallRethinkFunction(r);
    EXPECT_EQ(t.root->GetEncodeChain()->size(), 6u);
}

TEST(ECEntryPropagationTest, ReevaluateSubtreeSpreadsChanges)
{
    Tree t;
    uint8_t b = 1;
    ECEntry* g = t.Add(t.root.get(), ECT_KIND_GROUP, "G");
    ECEntry* src =
        t.Add(g, ECT_KIND_INTEGER | ECT_COMPARE_CACHED, "Src", ECDecoder::Of<&Tree::DecodeByte>(), ECEncoder(), 0, &b);
    src->AddDependency(":/nothing");
    uint8_t copy = 0;
    ECEntry* mirror = t.Add(t.root.get(), ECT_KIND_INTEGER | ECT_REENCODE_ON_DEPEND, "Mirror",
                            ECDecoder::Of<&Tree::DecodeByte>(), ECEncoder::Of<&EncodeIncrement>(), 0, &copy);
    mirror->AddDependency(":/g/src");
    b = 7;  // changed behind the tree's back
    ECEntry::ReevaluateSubtree(t.root.get());
    // Once through the spread from Src, once when Mirror's own turn comes.
    EXPECT_EQ(copy, 2);
}

}  // namespace
