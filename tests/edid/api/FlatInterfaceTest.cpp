#include "edid/api/ECPrimary.h"
#include "edid/api/ECWindow.h"
#include "eccodec.h"

#include "FakeWindow.h"
#include "ToyCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct OwnerCall {
    int code;
    int value;
    std::string text;
    bool hasText;
};

struct Owner {
    static void Callback(void* owner, int code, int value, const char* text)
    {
        static_cast<Owner*>(owner)->calls.push_back({code, value, text ? text : "", text != nullptr});
    }
    std::vector<OwnerCall> calls;
};

FakeWindow* g_lastWindow = nullptr;
std::unique_ptr<ECWindow> MakeFakeWindow()
{
    auto w = std::make_unique<FakeWindow>();
    g_lastWindow = w.get();
    return w;
}

// Registers the fake window for one test.
class WindowFactoryScope {
public:
    WindowFactoryScope() { ECSetWindowFactory(&MakeFakeWindow); }
    ~WindowFactoryScope() { ECSetWindowFactory(nullptr); }
};

TEST(ECFlatTest, NullHandleResults)
{
    unsigned char block[128] = {};
    int count = 5;
    EXPECT_EQ(EC_SetEditable(nullptr, 1), 0);
    EXPECT_EQ(EC_EmbedInWindow(nullptr, nullptr), 0);
    EXPECT_EQ(EC_SetViewFlags(nullptr, EC_VIEW_SHOW), 0);
    EXPECT_EQ(EC_ClearBlocks(nullptr), 0);
    EXPECT_EQ(EC_AddBlock(nullptr, block, 128), -1);
    EXPECT_EQ(EC_GetBlock(nullptr, 0, block, 128), 0);
    EXPECT_EQ(EC_GetBlockCount(nullptr, &count), 0);
    EXPECT_EQ(count, 5);
    EC_Destroy(nullptr);
    EC_SetOwner(nullptr, nullptr, nullptr);
    EC_FitToParent(nullptr);

    int major = 0, minor = 0, build = 0;
    EXPECT_EQ(EC_GetCodecVersion(&major, &minor, &build), 1);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(build, 20);
    EXPECT_EQ(EC_GetCodecVersion(nullptr, nullptr, nullptr), 1);
}

TEST(ECFlatTest, CodecWithoutWindow)
{
    EC_HANDLE h = EC_Create(3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ECPrimary::FromHandle(h)->GetWindow(), nullptr);
    EXPECT_EQ(EC_EmbedInWindow(h, reinterpret_cast<void*>(1)), 0);
    EXPECT_EQ(EC_SetViewFlags(h, EC_VIEW_SHOW), 0);
    EXPECT_EQ(EC_SetEditable(h, 1), 1);
    EXPECT_EQ(EC_ClearBlocks(h), 1);
    int count = -1;
    EXPECT_EQ(EC_GetBlockCount(h, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(EC_GetBlockCount(h, nullptr), 0);
    unsigned char zero[128] = {};
    Owner owner;
    EC_SetOwner(h, &owner, &Owner::Callback);
    EXPECT_EQ(EC_AddBlock(h, zero, 128), -1);
    EXPECT_EQ(EC_AddBlock(h, nullptr, 128), -1);
    EXPECT_EQ(EC_AddBlock(h, zero, -5), -1);
    EXPECT_TRUE(owner.calls.empty());
    EC_Destroy(h);
}

TEST(ECFlatTest, SignBitAsksForTheWindow)
{
    WindowFactoryScope scope;
    for (int flags : {static_cast<int>(0x80000003u), static_cast<int>(0x80000000u)}) {
        g_lastWindow = nullptr;
        EC_HANDLE h = EC_Create(flags);
        ASSERT_NE(g_lastWindow, nullptr);
        FakeWindow* w = g_lastWindow;
        EXPECT_EQ(ECPrimary::FromHandle(h)->GetWindow(), w);
        EXPECT_NE(w->collection, nullptr);
        EXPECT_FALSE(w->editable);
        EXPECT_EQ(EC_SetEditable(h, 1), 1);
        EXPECT_TRUE(w->editable);
        EXPECT_EQ(EC_EmbedInWindow(h, reinterpret_cast<void*>(1)), 1);
        EXPECT_EQ(EC_SetViewFlags(h, EC_VIEW_WRITE_BUTTON | EC_VIEW_READ_BUTTON), 1);
        EXPECT_EQ(w->viewFlags, 3);
        EC_FitToParent(h);
        EXPECT_EQ(w->fits, 1);
        const int begins = w->begins;
        EXPECT_EQ(EC_ClearBlocks(h), 1);
        EXPECT_EQ(w->begins, begins + 1);
        EXPECT_EQ(w->ends, w->begins);
        // The root shows the version published by embedding.
        const std::string root = w->collection->GetRoot()->GetValue().Text;
        EXPECT_EQ(root, "Marovek E-EDID Codec=V1.0.20\r\nBlocks in collection=0");
        EC_Destroy(h);
    }
    g_lastWindow = nullptr;
    EC_HANDLE h = EC_Create(3);
    EXPECT_EQ(g_lastWindow, nullptr);
    EC_Destroy(h);
}

TEST(ECFlatTest, BlocksThroughTheFlatInterface)
{
    ECPrimary primary(nullptr, {&ToyCodec::Recognise});
    EC_HANDLE h = primary.Handle();
    unsigned char a[128], b[128];
    ToyCodec::MakeBlock(a, 1);
    ToyCodec::MakeBlock(b, 2);
    EXPECT_EQ(EC_AddBlock(h, a, 128), 0);
    EXPECT_EQ(EC_AddBlock(h, b, 128), 1);
    int count = 0;
    EXPECT_EQ(EC_GetBlockCount(h, &count), 1);
    EXPECT_EQ(count, 2);

    unsigned char out[128] = {};
    EXPECT_EQ(EC_GetBlock(h, 2, out, 128), 0);
    EXPECT_EQ(EC_GetBlock(h, -1, out, 128), 0);
    EXPECT_EQ(EC_GetBlock(h, 1, out, 127), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(EC_GetBlock(h, 1, nullptr, 0), 128);
    EXPECT_EQ(EC_GetBlock(h, 1, out, 0), 128);
    EXPECT_EQ(EC_GetBlock(h, 1, out, 128), 128);
    EXPECT_EQ(std::memcmp(out, b, 128), 0);

    EXPECT_EQ(EC_ClearBlocks(h), 1);
    EXPECT_EQ(EC_GetBlockCount(h, &count), 1);
    EXPECT_EQ(count, 0);

    // The same limit as a file: 256 blocks.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(EC_AddBlock(h, a, 128), i);
    EXPECT_EQ(EC_AddBlock(h, a, 128), -1);
    EXPECT_EQ(EC_GetBlockCount(h, &count), 1);
    EXPECT_EQ(count, 256);
}

TEST(ECFlatTest, OwnerCallbackCodes)
{
    WindowFactoryScope scope;
    ECPrimary primary(MakeFakeWindow(), {&ToyCodec::Recognise});
    FakeWindow* w = g_lastWindow;

    // Before an owner is set, the window's buttons send nothing.
    w->OnWriteEdid();
    w->OnReadEdid();

    Owner owner;
    EC_SetOwner(primary.Handle(), &owner, &Owner::Callback);
    unsigned char a[128];
    ToyCodec::MakeBlock(a, 1);
    ASSERT_EQ(EC_AddBlock(primary.Handle(), a, 128), 0);
    ASSERT_EQ(EC_AddBlock(primary.Handle(), a, 128), 1);
    owner.calls.clear();

    w->OnWriteEdid();
    w->OnReadEdid();
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[0].code, EC_NOTIFY_WRITE_EDID);
    EXPECT_EQ(owner.calls[0].value, 2);
    EXPECT_FALSE(owner.calls[0].hasText);
    EXPECT_EQ(owner.calls[1].code, EC_NOTIFY_READ_EDID);
    EXPECT_EQ(owner.calls[1].value, 0);
    EXPECT_FALSE(owner.calls[1].hasText);

    owner.calls.clear();
    ECEntry* root = primary.GetCollection().GetRoot();
    struct Row {
        int level;
        int value;
        const char* text;
    } rows[] = {{EC_LEVEL_ERROR, EC_MSG_ERROR, "Error: e"},
                {EC_LEVEL_WARNING, EC_MSG_WARNING, "Warning: e"},
                {EC_LEVEL_INFORMATION, EC_MSG_INFORMATION, "Information: e"}};
    for (const Row& r : rows)
        root->GetChild(1)->Message(r.level, "e");
    root->Message(EC_LEVEL_PLAIN, "plain");
    ASSERT_EQ(owner.calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(owner.calls[i].code, EC_NOTIFY_MESSAGE);
        EXPECT_EQ(owner.calls[i].value, rows[i].value);
        EXPECT_EQ(owner.calls[i].text, rows[i].text);
        EXPECT_EQ(owner.calls[i].value & EC_MSG_SHOW, 0);
    }
    // The window's log got them too, and the plain line.
    EXPECT_EQ(w->log.items.back(), "plain");

    const int begins = w->begins;
    const int ends = w->ends;
    root->Message(EC_LEVEL_BEGIN_UPDATE, "");
    root->Message(EC_LEVEL_END_UPDATE, "");
    EXPECT_EQ(w->begins, begins + 1);
    EXPECT_EQ(w->ends, ends + 1);
    EXPECT_EQ(owner.calls.size(), 3u);
}

TEST(ECFlatTest, WithoutWindowMessagesGoStraightToTheOwner)
{
    ECPrimary primary(nullptr, {&ToyCodec::Recognise});
    Owner owner;
    EC_SetOwner(primary.Handle(), &owner, &Owner::Callback);
    unsigned char a[128];
    ToyCodec::MakeBlock(a, 1);
    ASSERT_EQ(EC_AddBlock(primary.Handle(), a, 128), 0);
    primary.GetCollection().GetRoot()->FindByPath(":/Toy 0/Fields/Value")->SetValue(ECVariant::OfInt(500));
    ASSERT_FALSE(owner.calls.empty());
    EXPECT_EQ(owner.calls.back().code, EC_NOTIFY_MESSAGE);
    EXPECT_EQ(owner.calls.back().value, EC_MSG_ERROR);
    EXPECT_EQ(owner.calls.back().text, "Error: Out of range - Possible range 0 - 200");
    // Requests need a window's buttons; a later owner replaces the first.
    Owner second;
    EC_SetOwner(primary.Handle(), &second, &Owner::Callback);
    primary.RequestWriteEdid();
    ASSERT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(second.calls[0].value, 1);
}

}  // namespace
