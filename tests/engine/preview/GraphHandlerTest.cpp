#include "engine/preview/GraphHandler.h"

#include "filter/core/MediaTypes.h"
#include "filter/core/StreamConfig.h"
#include "filter/gst/ShareLookup.h"
#include "tests/engine/preview/RecordingSurface.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace trv {
namespace {

using testing::RecordingSurface;

// The pipeline's element of that name; the pipeline keeps it alive.
GstElement* Element(GraphHandler& graph, const char* name)
{
    GstElement* e = gst_bin_get_by_name(GST_BIN(graph.Pipeline()), name);
    if (e)
        gst_object_unref(e);
    return e;
}

std::string FactoryOf(GstElement* e)
{
    return GST_OBJECT_NAME(gst_element_get_factory(e));
}

filter::MediaType CurrentType(GraphHandler& graph)
{
    filter::MediaType type;
    EXPECT_EQ(filter::QueryFilterInterfaces(Element(graph, "source"))->streamConfig->GetFormat(&type), filter::S_OK);
    return type;
}

void ExpectReleased(GraphHandler& graph)
{
    EXPECT_FALSE(graph.Running());
    EXPECT_EQ(graph.Pipeline(), nullptr);
    uint32_t* untouched = reinterpret_cast<uint32_t*>(0x1234);
    EXPECT_EQ(graph.GetFrameBuffer(&untouched), GRAPH_ERR_NOT_RUNNING);
    EXPECT_EQ(untouched, reinterpret_cast<uint32_t*>(0x1234));
    EXPECT_EQ(graph.DeliverFrame(), GRAPH_ERR_NOT_RUNNING);
    EXPECT_EQ(graph.SetFlip(0), GRAPH_ERR_NOT_RUNNING);
}

TEST(GraphHandler, NothingRunsBeforeABuild)
{
    GraphHandler graph;
    EXPECT_EQ(graph.Rate(), 6000);
    ExpectReleased(graph);
    graph.Repaint();  // nothing to show, nothing happens
}

TEST(GraphHandler, BuildSetsTheStreamFormatAtTheFrameSizeAndSixtyHertz)
{
    RecordingSurface surface;  // outlives the graph's stream
    GraphHandler graph;
    ASSERT_EQ(graph.BuildGraph(&surface, 1920, 1080), 0);
    EXPECT_TRUE(graph.Running());
    EXPECT_EQ(graph.Width(), 1920);
    EXPECT_EQ(graph.Height(), 1080);
    const filter::MediaType type = CurrentType(graph);
    EXPECT_EQ(type.format.AvgTimePerFrame, 166666);
    EXPECT_EQ(type.format.bmiHeader.biWidth, 1920);
    EXPECT_EQ(type.format.bmiHeader.biHeight, 1080);
    EXPECT_EQ(type.format.bmiHeader.biSizeImage, 1920u * 1080u * 4u);
    EXPECT_EQ(FactoryOf(Element(graph, "renderer")), "appsink");
    gboolean sync = FALSE, drop = FALSE;
    guint maxBuffers = 0;
    g_object_get(Element(graph, "renderer"), "sync", &sync, "drop", &drop, "max-buffers", &maxBuffers, nullptr);
    EXPECT_TRUE(sync);
    EXPECT_TRUE(drop);
    EXPECT_EQ(maxBuffers, 1u);
}

// Row y of the frame carries y in its red byte and the frame's mark in green.
void FillFrame(uint32_t* frame, int32_t width, int32_t height, uint8_t mark)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            frame[y * width + x] = static_cast<uint32_t>(y & 0xFF) << 16 | static_cast<uint32_t>(mark) << 8 |
                                   static_cast<uint32_t>(x & 0xFF);
}

// Repaints after each arriving sample until the surface shows the mark.
bool PresentsMark(GraphHandler& graph, RecordingSurface& surface, uint8_t mark)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!surface.WaitForSampleAfter(surface.samples()))
            return false;
        graph.Repaint();
        if (!surface.pixels.empty() && ((surface.pixels[0] >> 8) & 0xFF) == mark)
            return true;
    }
    return false;
}

// Hands over a frame of the graph's size with the mark and repaints until
// the surface shows it; false when it never does.
bool DeliverMark(GraphHandler& graph, RecordingSurface& surface, uint8_t mark)
{
    uint32_t* frame = nullptr;
    if (graph.GetFrameBuffer(&frame) != 0 || !frame)
        return false;
    FillFrame(frame, graph.Width(), graph.Height(), mark);
    return graph.DeliverFrame() == 0 && PresentsMark(graph, surface, mark);
}

TEST(GraphHandler, DeliveredFramesReachTheSurfaceRowZeroOnTop)
{
    constexpr int32_t w = 64, h = 32;
    RecordingSurface surface;  // outlives the graph's stream
    GraphHandler graph;
    ASSERT_EQ(graph.BuildGraph(&surface, w, h), 0);
    ASSERT_TRUE(DeliverMark(graph, surface, 7));
    EXPECT_EQ(surface.width, w);
    EXPECT_EQ(surface.height, h);
    std::vector<uint32_t> expected(w * h);
    FillFrame(expected.data(), w, h, 7);
    EXPECT_EQ(surface.pixels, expected);

    // With no new sample the same picture is presented again.
    const int presents = surface.presents;
    surface.pixels.clear();
    graph.Repaint();
    EXPECT_EQ(surface.presents, presents + 1);
    EXPECT_EQ(surface.pixels, expected);
}

// Waits for n more samples; false when one did not come.
bool PassSamples(RecordingSurface& surface, int n)
{
    for (int i = 0; i < n; ++i)
        if (!surface.WaitForSampleAfter(surface.samples()))
            return false;
    return true;
}

// The stream keeps its rate; its samples tell the surface which of them
// bring a new picture: each delivery one, a repeat none.
TEST(GraphHandler, OnlyADeliveredFrameIsANewPicture)
{
    constexpr int32_t w = 64, h = 32;
    RecordingSurface surface;  // outlives the graph's stream
    GraphHandler graph;
    ASSERT_EQ(graph.BuildGraph(&surface, w, h), 0);
    ASSERT_TRUE(PassSamples(surface, 3));
    const int before = surface.newPictures();
    ASSERT_TRUE(PassSamples(surface, 4));
    EXPECT_EQ(surface.newPictures(), before);
    for (uint8_t mark = 1; mark <= 3; ++mark) {
        ASSERT_TRUE(DeliverMark(graph, surface, mark));
        ASSERT_TRUE(PassSamples(surface, 3));
        EXPECT_EQ(surface.newPictures(), before + mark);
    }
}

// The sample after a delivery carries the frame when it was handed over
// early enough in the sample period: the stream copies late, not as soon as
// the previous sample left. Trials in which this thread woke too late to
// deliver in time, or missed which sample it presented, do not count.
TEST(GraphHandler, AFrameDeliveredEarlyInAPeriodRidesInTheNextSample)
{
    using Clock = std::chrono::steady_clock;
    constexpr int32_t w = 64, h = 32;
    RecordingSurface surface;  // outlives the graph's stream
    GraphHandler graph;
    ASSERT_EQ(graph.BuildGraph(&surface, w, h), 0);
    // Past the start: preroll and the first copies.
    ASSERT_TRUE(PassSamples(surface, 5));
    int counted = 0;
    // Under load most trials miss; a busy machine gets more of them (about
    // 30 ms each) before the test gives up on measuring anything.
    for (int trial = 0; trial < 300 && counted < 5; ++trial) {
        const auto mark = static_cast<uint8_t>(trial % 250 + 1);
        ASSERT_TRUE(surface.WaitForSampleAfter(surface.samples()));
        const Clock::time_point sampled = surface.lastSampleAt();
        const int n = surface.samples();
        uint32_t* frame = nullptr;
        ASSERT_EQ(graph.GetFrameBuffer(&frame), 0);
        std::this_thread::sleep_until(sampled + std::chrono::milliseconds(3));
        FillFrame(frame, w, h, mark);
        ASSERT_EQ(graph.DeliverFrame(), 0);
        // A period is 16.7 ms; the copy waits from about 11 ms on.
        if (Clock::now() - sampled > std::chrono::milliseconds(6) || surface.samples() != n)
            continue;
        ASSERT_TRUE(surface.WaitForSampleAfter(n));
        graph.Repaint();
        if (surface.samples() != n + 1)
            continue;
        ++counted;
        EXPECT_EQ((surface.pixels[0] >> 8) & 0xFF, mark);
    }
    gboolean lateCopy = FALSE;
    g_object_get(Element(graph, "source"), "late-copy", &lateCopy, nullptr);
    EXPECT_TRUE(lateCopy);
    if (counted == 0)
        GTEST_SKIP() << "the machine was too busy for any trial";
}

// Which objects have gone, as their weak references tell.
struct Gone {
    std::mutex lock;
    std::condition_variable told;
    bool source = false, pipeline = false;

    template <bool Gone::*kFlag>
    static void Tell(gpointer data, GObject*)
    {
        auto* g = static_cast<Gone*>(data);
        {
            std::lock_guard<std::mutex> guard(g->lock);
            g->*kFlag = true;
        }
        g->told.notify_all();
    }
};

TEST(GraphHandler, RebuildDropsTheWholeFirstPipeline)
{
    RecordingSurface surface;  // outlives the graph's stream
    GraphHandler graph;
    ASSERT_EQ(graph.BuildGraph(&surface, 32, 16), 0);
    Gone gone;
    g_object_weak_ref(G_OBJECT(Element(graph, "source")), &Gone::Tell<&Gone::source>, &gone);
    g_object_weak_ref(G_OBJECT(graph.Pipeline()), &Gone::Tell<&Gone::pipeline>, &gone);
    ASSERT_TRUE(surface.WaitForSampleAfter(0));  // the first stream runs

    ASSERT_EQ(graph.BuildGraph(&surface, 48, 24), 0);
    // The first stream's thread may let go of the last references a moment
    // after it stopped; the weak references say when.
    {
        std::unique_lock<std::mutex> guard(gone.lock);
        gone.told.wait_for(guard, testsupport::kSafetyNet, [&] { return gone.source && gone.pipeline; });
        EXPECT_TRUE(gone.source);
        EXPECT_TRUE(gone.pipeline);
    }
    EXPECT_EQ(graph.Width(), 48);
    EXPECT_TRUE(DeliverMark(graph, surface, 9));
    EXPECT_EQ(surface.width, 48);
}

TEST(GraphHandler, FilterOfAnotherSizeGivesNoBuffer)
{
    RecordingSurface surface;  // outlives the graph's stream
    GraphHandler graph;
    ASSERT_EQ(graph.BuildGraph(&surface, 64, 32), 0);
    // Once the stream negotiated: its first allocation sets the buffers to
    // the negotiated size.
    ASSERT_TRUE(surface.WaitForSampleAfter(0));
    filter::MediaType other = filter::DefaultMediaType();
    other.format.bmiHeader.biWidth = 80;
    other.format.bmiHeader.biHeight = 32;
    other.format.bmiHeader.biSizeImage = 80 * 32 * 4;
    ASSERT_EQ(filter::QueryFilterInterfaces(Element(graph, "source"))->streamConfig->SetFormat(other), filter::S_OK);
    uint32_t* untouched = nullptr;
    EXPECT_EQ(graph.GetFrameBuffer(&untouched), GRAPH_ERR_SIZE_MISMATCH);
    EXPECT_EQ(untouched, nullptr);
}

TEST(GraphHandler, NoWindowStreamsIntoAFakeSinkAndRepaintDoesNothing)
{
    GraphHandler graph;
    ASSERT_EQ(graph.BuildGraph(nullptr, 64, 32), 0);
    GstElement* sink = Element(graph, "renderer");
    EXPECT_EQ(FactoryOf(sink), "fakesink");
    gboolean sync = FALSE;
    g_object_get(sink, "sync", &sync, nullptr);
    EXPECT_TRUE(sync);
    uint32_t* frame = nullptr;
    ASSERT_EQ(graph.GetFrameBuffer(&frame), 0);
    EXPECT_EQ(graph.DeliverFrame(), 0);
    EXPECT_EQ(graph.SetFlip(0), 0);
    graph.Repaint();
}

// Each failing step of the build keeps its own code and leaves the handler
// released.
TEST(GraphHandler, FailingStepsGiveTheirCodesAndLeaveNothingRunning)
{
    struct Case {
        const char* what;
        PreviewElements elements;
        bool window;
        int32_t width;
        int expected;
    };
    const Case cases[] = {
        {"source missing", {"no-such-element", "appsink", "fakesink"}, true, 64, GRAPH_ERR_CREATE_FILTER},
        {"sink missing", {"mrvramsrc", "no-such-element", "fakesink"}, true, 64, GRAPH_ERR_CREATE_FILTER},
        {"not a frame source", {"videotestsrc", "appsink", "fakesink"}, true, 64, GRAPH_ERR_SHARING_INTERFACE},
        {"window sink not an application sink",
         {"mrvramsrc", "fakesink", "fakesink"},
         true,
         64,
         GRAPH_ERR_FILTER_CONFIG},
        {"sink that cannot take video", {"mrvramsrc", "appsink", "audioconvert"}, false, 64, GRAPH_ERR_ADD_FILTER},
        {"sink that cannot start", {"mrvramsrc", "appsink", "filesink"}, false, 64, GRAPH_ERR_MEDIA_CONTROL},
        {"no frame size", {}, true, 0, GRAPH_ERR_STREAM_CONFIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSurface surface;
        GraphHandler graph(c.elements);
        EXPECT_EQ(graph.BuildGraph(c.window ? &surface : nullptr, c.width, 32), c.expected);
        ExpectReleased(graph);
    }
}

}  // namespace
}  // namespace trv
