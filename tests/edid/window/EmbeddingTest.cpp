// Embedding the codec window in a host widget, free-standing windows and the
// view flags; hosts that go before or after the codec leave nothing behind.
#include "CodecFixture.h"

#include "edid/window/TChangeCollectionDlg.h"

#include <QPushButton>

#include <memory>

namespace edidwin {
namespace {

using Embedding = CodecWindow;

TEST_F(Embedding, FormFillsItsHostAndFollowsIt)
{
    QWidget host;
    host.resize(500, 400);
    // Embedding returns 1 on success, and the form then takes the host's whole area at its
    // top-left corner.
    ASSERT_EQ(EC_EmbedInWindow(codec, &host), 1);
    EXPECT_EQ(form->parentWidget(), &host);
    EXPECT_EQ(form->WindowMode, TECForm::ModeEmbedded);
    EXPECT_FALSE(form->isWindow());
    EXPECT_TRUE(form->BTN_Close->isHidden());
    EXPECT_EQ(form->geometry(), QRect(0, 0, 500, 400));
    host.resize(640, 480);
    // EC_FitToParent brings the form to the host's new 640x480.
    EC_FitToParent(codec);
    EXPECT_EQ(form->geometry(), QRect(0, 0, 640, 480));
    // Another host may take it over.
    QWidget other;
    other.resize(300, 200);
    ASSERT_EQ(EC_EmbedInWindow(codec, &other), 1);
    EXPECT_EQ(form->parentWidget(), &other);
    // Destroying the codec takes the form out of its last host, so the host has no direct child
    // widget left; the handle is nulled so it is not used again.
    EC_Destroy(codec);
    codec = nullptr;
    EXPECT_TRUE(other.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(Embedding, HostDestroyedFirstTakesTheFormAlong)
{
    auto host = std::make_unique<QWidget>();
    ASSERT_EQ(EC_EmbedInWindow(codec, host.get()), 1);
    Block base = BlockTemplates()[0];
    // Byte 126 is cleared and the checksum refixed so the block still sums to 0 modulo 256 and Add
    // accepts it with 0.
    base[126] = 0;
    FixChecksum(base.data());
    ASSERT_EQ(Add(base.data()), 0);
    // The form is a child of the host, so destroying the host destroys the form, and the window's
    // Form() is null afterwards.
    host.reset();
    EXPECT_EQ(window->Form(), nullptr);
    // The codec goes on without its window; calls on the window do nothing.
    EXPECT_EQ(EC_SetViewFlags(codec, EC_VIEW_SHOW), 0);
    EC_FitToParent(codec);
    // The blocks still behave as before: the second template gives 1, and after EC_ClearBlocks the
    // base block is taken again with 0.
    EXPECT_EQ(Add(BlockTemplates()[1].data()), 1);
    EXPECT_EQ(EC_ClearBlocks(codec), 1);
    EXPECT_EQ(Add(base.data()), 0);
    EC_Destroy(codec);
    codec = nullptr;
}

TEST_F(Embedding, FreeStandingWindowRefusesEmbedding)
{
    ASSERT_EQ(EC_SetViewFlags(codec, EC_VIEW_SHOW), 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->WindowMode, TECForm::ModeFreeStanding);
    QWidget host;
    // A free-standing form is not embedded: the call returns 0 and the form keeps no parent.
    EXPECT_EQ(EC_EmbedInWindow(codec, &host), 0);
    EXPECT_EQ(form->parentWidget(), nullptr);
    EXPECT_EQ(form->WindowMode, TECForm::ModeFreeStanding);
    form->BTN_Close->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Embedding, ViewFlagsSetTheButtonsAndTheirVisibilityBits)
{
    struct Case {
        int flags;
        bool shownBefore;
        bool shownAfter;
    };
    const int both = EC_VIEW_SHOW | EC_VIEW_HIDE;
    // Traced: both bits with the write button keep a hidden form hidden, SHOW alone shows it, both
    // bits or the read button alone keep a shown form shown, and HIDE hides it.
    for (const Case& c : {Case{both | EC_VIEW_WRITE_BUTTON, false, false}, Case{EC_VIEW_SHOW, false, true},
                          Case{both | EC_VIEW_READ_BUTTON, true, true}, Case{EC_VIEW_READ_BUTTON, true, true},
                          Case{EC_VIEW_HIDE | 3, true, false}}) {
        SCOPED_TRACE(c.flags);
        // One form serves every case, so each starts from its own visibility.
        form->setVisible(c.shownBefore);
        ASSERT_EQ(EC_SetViewFlags(codec, c.flags), 1);
        EXPECT_EQ(form->isVisible(), c.shownAfter);
        EXPECT_EQ(!form->BTN_WriteEDID->isHidden(), (c.flags & EC_VIEW_WRITE_BUTTON) != 0);
        EXPECT_EQ(!form->Bevel1->isHidden(), (c.flags & EC_VIEW_WRITE_BUTTON) != 0);
        EXPECT_EQ(!form->BTN_ReadEDID->isHidden(), (c.flags & EC_VIEW_READ_BUTTON) != 0);
        // Both bits never make the window free-standing.
        if ((c.flags & both) == both && !c.shownBefore) {
            EXPECT_EQ(form->WindowMode, TECForm::ModeNotShown);
        }
    }
}

TEST_F(Embedding, ButtonsReachTheOwner)
{
    struct Seen {
        std::vector<std::pair<int, int>> calls;
    } seen;
    form->BTN_WriteEDID->click();  // no owner yet: nothing
    EC_SetOwner(codec, &seen, [](void* owner, int code, int value, const char*) {
        static_cast<Seen*>(owner)->calls.emplace_back(code, value);
    });
    ASSERT_EQ(Add(BlockTemplates()[0].data()), 0);
    // Drops any calls the Add made, so only the two clicks are compared.
    seen.calls.clear();
    form->BTN_WriteEDID->click();
    form->BTN_ReadEDID->click();
    EXPECT_EQ(seen.calls, (std::vector<std::pair<int, int>>{{EC_NOTIFY_WRITE_EDID, 1}, {EC_NOTIFY_READ_EDID, 0}}));
}

TEST(EmbeddingWithoutWindow, CodecWithoutWindowCannotBeEmbedded)
{
    ECRegisterQtWindow();
    EC_HANDLE codec = EC_Create(3);
    QWidget host;
    // Even with the Qt window registered, this codec comes without a window, so both window calls
    // return 0.
    EXPECT_EQ(EC_EmbedInWindow(codec, &host), 0);
    EXPECT_EQ(EC_SetViewFlags(codec, EC_VIEW_SHOW), 0);
    EXPECT_EQ(ECPrimary::FromHandle(codec)->GetWindow(), nullptr);
    EC_Destroy(codec);
}

}  // namespace
}  // namespace edidwin
