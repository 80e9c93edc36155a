// Runs without the frame source plugin: every graph build fails.
#include "tests/engine/display/DisplayFixture.h"

#include "engine/core/CoreNotify.h"

namespace trv::testing {
namespace {

constexpr uint32_t kLiveVideo = uint32_t{FRAME_MODE_LIVE} | FRAME_KIND_VIDEO;

class DisplayWithoutPlugin : public DisplayFixture {};

TEST_F(DisplayWithoutPlugin, AFailedBuildIsPostedOnceThenVideoPassesMarkedFailed)
{
    StartDisplay();
    auto first = PatternFrame(64, 32, kLiveVideo);
    EXPECT_EQ(PassThrough(first.get()), first.get());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_CORE_NOTIFY);
    EXPECT_EQ(posted[0].wParam, CORE_NOTIFY_PREVIEW_FAILED);
    EXPECT_EQ(posted[0].lParam, GRAPH_ERR_CREATE_FILTER);
    EXPECT_TRUE(display->PreviewFailed());
    EXPECT_FALSE(display->Graph().Running());

    // Video of any size now passes undisplayed, with the lasting bit, and no
    // further build is tried.
    reports.clear();
    for (int32_t width : {64, 96, 128}) {
        auto frame = PatternFrame(width, 32, kLiveVideo);
        EXPECT_EQ(PassThrough(frame.get()), frame.get());
        EXPECT_EQ(frame->flags, uint32_t{FRAME_CONVERT});
    }
    EXPECT_EQ(sizes.size(), 1u);
    EXPECT_EQ(posted.size(), 1u);
    ASSERT_EQ(reports.size(), 1u);  // set once, then unchanged
    EXPECT_EQ(reports[0].changed, DISPLAY_STATE_PREVIEW_FAILED);
    EXPECT_EQ(display->Thread()->State(), DISPLAY_STATE_PREVIEW_FAILED);

    // A status frame clears the bit while it comes; the next video sets it again.
    auto noSignal = PatternFrame(640, 480, FRAME_KIND_NO_SIGNAL);
    PassThrough(noSignal.get());
    EXPECT_EQ(display->Thread()->State(), 0u);
    auto video = PatternFrame(64, 32, kLiveVideo);
    PassThrough(video.get());
    EXPECT_EQ(display->Thread()->State(), DISPLAY_STATE_PREVIEW_FAILED);
    EXPECT_EQ(posted.size(), 1u);
}

}  // namespace
}  // namespace trv::testing
