/*
 * Drives the mrvramsrc element through its registration data, its query interfaces, a check
 * harness and launched pipelines, and checks what reaches the sink. Tests set the size through the
 * stream-config interface and write frames through the sharing interface: GetVideoPtr gives the
 * buffer to fill and SwapVideoPtr hands it to the element, which may happen before play. Samples
 * are read back with RowStarts, which takes the first pixel of each row, and PullUntil, which
 * skips samples queued before the last change. Size changes while playing, repeated samples,
 * flipping and clock pacing are each checked by value.
 */
#include "GstTestHelpers.h"

#include "filter/core/Guid.h"

#include <gst/base/gstbasesrc.h>
#include <gst/check/gstharness.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace trv::filter {
namespace {

// Duration and time-stamp step of every frame; one second over this is 10^9 / 16666600 =
// 5000000/83333 frames, the framerate the caps below must carry.
constexpr GstClockTime kFrameNs = 16666600;  // 166666 x 100 ns

// Rank none keeps autoplugging from picking the element, so it is only ever made by name; the two
// custom metadata keys must match the text form of the class and interface GUIDs.
TEST(MrvRamSrc, IsRegisteredWithRankNoneAndItsIds)
{
    GstElementFactory* factory = gst_element_factory_find("mrvramsrc");
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)), static_cast<guint>(GST_RANK_NONE));
    EXPECT_STREQ(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME), "MRVRamSrc");
    EXPECT_STREQ(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS), "Source/Video");
    EXPECT_EQ(std::string(gst_element_factory_get_metadata(factory, "class-id")), GuidToString(CLSID_MRVRamSrc));
    EXPECT_EQ(std::string(gst_element_factory_get_metadata(factory, "interface-id")), GuidToString(IID_MRVRamShare));
    gst_object_unref(factory);
}

TEST(MrvRamSrc, InterfacesAreFoundOnlyOnTheFrameSource)
{
    // fakesink stands in for any element that is not the frame source, so the lookup must return
    // null for it.
    GstElement* src = gst_element_factory_make("mrvramsrc", nullptr);
    GstElement* other = gst_element_factory_make("fakesrc", nullptr);
    ASSERT_NE(src, nullptr);
    ASSERT_NE(other, nullptr);
    // Sinks the floating references so that the single unref at the end destroys each element.
    gst_object_ref_sink(src);
    gst_object_ref_sink(other);
    const FilterInterfaces* i = QueryFilterInterfaces(src);
    ASSERT_NE(i, nullptr);
    ASSERT_NE(i->share, nullptr);
    ASSERT_NE(i->streamConfig, nullptr);
    ASSERT_NE(i->pinProperties, nullptr);
    EXPECT_EQ(QueryMRVRamShare(src), i->share);
    // Before any SetFormat the element reports its default size of 800 x 600.
    EXPECT_EQ(i->share->GetVideoWidth(), 800);
    EXPECT_EQ(i->share->GetVideoHeight(), 600);
    EXPECT_EQ(i->share->GetVideoPtr(), nullptr);  // no buffers before negotiation
    uint32_t returned = 0;
    // Only the returned length is checked: with no output buffer the call reports 16 bytes, the
    // size of a GUID.
    EXPECT_EQ(i->pinProperties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 0, &returned), S_OK);
    EXPECT_EQ(returned, 16u);
    EXPECT_EQ(QueryFilterInterfaces(other), nullptr);
    // A null element must give null instead of failing.
    EXPECT_EQ(QueryMRVRamShare(nullptr), nullptr);
    gst_object_unref(other);
    gst_object_unref(src);
}

// The check harness pulls what the element pushes: default caps, sample
// size, black frames, time stamps from 0 and the decided pool.
TEST(MrvRamSrc, HarnessSeesDefaultCapsTimeStampsAndThreeBufferPool)
{
    // The harness links its own sink pad to the element's source pad; num-buffers=4 ends the
    // stream after four buffers.
    GstHarness* h = gst_harness_new("mrvramsrc");
    g_object_set(h->element, "num-buffers", 4, nullptr);
    gst_harness_play(h);
    for (guint64 k = 0; k < 4; ++k) {
        GstBuffer* buf = gst_harness_pull(h);
        ASSERT_NE(buf, nullptr);
        // Time stamps start at 0 and step by one frame, e.g. k=3 gives PTS 49999800 ns and offset
        // 3.
        EXPECT_EQ(GST_BUFFER_PTS(buf), k * kFrameNs);
        EXPECT_EQ(GST_BUFFER_DURATION(buf), kFrameNs);
        EXPECT_EQ(GST_BUFFER_OFFSET(buf), k);
        // 800 x 600 pixels of 4 bytes each, 1920000 bytes per buffer.
        EXPECT_EQ(gst_buffer_get_size(buf), 800u * 600u * 4u);
        // Only the first buffer is scanned byte by byte; no producer has delivered a frame, so it
        // must be all zero.
        if (k == 0) {
            GstMapInfo map;
            ASSERT_TRUE(gst_buffer_map(buf, &map, GST_MAP_READ));
            bool black = true;
            for (gsize i = 0; i < map.size && black; ++i)
                black = map.data[i] == 0;
            gst_buffer_unmap(buf, &map);
            EXPECT_TRUE(black);
        }
        gst_buffer_unref(buf);
    }
    // Caps are read from the harness pad because that is where the element's negotiated caps end
    // up.
    GstCaps* caps = gst_pad_get_current_caps(h->sinkpad);
    ASSERT_NE(caps, nullptr);
    GstCaps* expected = gst_caps_from_string(
        "video/x-raw, format=BGRx, width=800, height=600, framerate=5000000/83333, pixel-aspect-ratio=1/1");
    EXPECT_TRUE(gst_caps_is_equal(caps, expected)) << gst_caps_to_string(caps);
    gst_caps_unref(expected);
    gst_caps_unref(caps);

    // Returns a new reference to the pool the element decided on; it and the config copy are
    // released below.
    GstBufferPool* pool = gst_base_src_get_buffer_pool(GST_BASE_SRC(h->element));
    ASSERT_NE(pool, nullptr);
    GstStructure* config = gst_buffer_pool_get_config(pool);
    guint size = 0, min = 0, max = 0;
    ASSERT_TRUE(gst_buffer_pool_config_get_params(config, nullptr, &size, &min, &max));
    EXPECT_EQ(size, 800u * 600u * 4u);
    // Only the minimum is checked, the three buffers of the decided pool; max is left unchecked.
    EXPECT_EQ(min, 3u);
    gst_structure_free(config);
    gst_object_unref(pool);
    gst_harness_teardown(h);
}

TEST(MrvRamSrc, RefusesCapsOtherThanTheCurrentType)
{
    GstElement* src = gst_element_factory_make("mrvramsrc", nullptr);
    gst_object_ref_sink(src);
    GstCaps* other = gst_caps_from_string("video/x-raw, format=BGRx, width=640, height=480, framerate=30/1");
    // Caps of a size other than the current 800 x 600 must be refused even before any pipeline
    // exists.
    EXPECT_FALSE(gst_base_src_set_caps(GST_BASE_SRC(src), other));
    gst_caps_unref(other);
    gst_object_unref(src);

    // Downstream that insists on another size gets no stream.
    TestPipeline p("mrvramsrc name=src ! capsfilter name=cf ! fakesink");
    // The capsfilter allows only 640 x 480, which the element will not offer, so negotiation fails
    // and an error, not EOS, reaches the bus.
    GstCaps* narrow = gst_caps_from_string("video/x-raw, width=640, height=480");
    g_object_set(p.element("cf"), "caps", narrow, nullptr);
    gst_caps_unref(narrow);
    p.play();
    EXPECT_EQ(p.waitForEnd(), GST_MESSAGE_ERROR);
}

// Pulls samples until one satisfies `check` (the streaming thread may have
// filled up to two samples before the producer's last change).
bool PullUntil(GstAppSink* sink, const std::function<bool(GstSample*)>& check, int attempts = 8)
{
    // Gives up on the first 5-second time-out or after attempts samples that all fail check; each
    // sample is freed whether or not it matched.
    for (int i = 0; i < attempts; ++i) {
        GstSample* sample = gst_app_sink_try_pull_sample(sink, 5 * GST_SECOND);
        if (!sample)
            return false;
        const bool ok = check(sample);
        gst_sample_unref(sample);
        if (ok)
            return true;
    }
    return false;
}

// First pixel of each row of the sample.
std::vector<uint32_t> RowStarts(GstSample* sample, int width, int height)
{
    std::vector<uint32_t> rows;
    GstBuffer* buf = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (!gst_buffer_map(buf, &map, GST_MAP_READ))
        return rows;
    // A buffer too short for width x height x 4 bytes yields an empty vector, so comparisons fail
    // instead of reading past the mapping; rows are taken as packed, width x 4 bytes apart.
    if (map.size >= static_cast<gsize>(width) * height * 4)
        for (int y = 0; y < height; ++y) {
            uint32_t v;
            // memcpy reads the pixel without assuming the address is aligned for uint32_t.
            std::memcpy(&v, map.data + static_cast<gsize>(y) * width * 4, 4);
            rows.push_back(v);
        }
    gst_buffer_unmap(buf, &map);
    return rows;
}

TEST(MrvRamSrc, ProducerFramesReachTheSinkAtTheSetSizeInRowOrder)
{
    constexpr int w = 64, h = 32;
    TestPipeline p("mrvramsrc name=src ! appsink name=sink max-buffers=1 sync=false");
    const FilterInterfaces* i = p.interfaces();
    ASSERT_NE(i, nullptr);
    // The size is set before play, so the first negotiation already uses 64 x 32.
    ASSERT_EQ(i->streamConfig->SetFormat(TypeOfSize(w, h)), S_OK);

    // The producer may deliver before the stream has even started.
    MRVRamShare* share = i->share;
    EXPECT_EQ(share->GetVideoWidth(), w);
    EXPECT_EQ(share->GetVideoHeight(), h);
    // Null here would mean the element allocated no frame for the new size.
    uint32_t* frame = share->GetVideoPtr();
    ASSERT_NE(frame, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame[y * w + x] = 0x01000000u * (y + 1) + static_cast<uint32_t>(x);
    share->SwapVideoPtr();
    std::vector<uint32_t> topDown, bottomUp;
    for (int y = 0; y < h; ++y) {
        topDown.push_back(0x01000000u * (y + 1));
        // Flipped output puts the producer's last row first, so output row 0 starts 0x01000000 x
        // 32.
        bottomUp.push_back(0x01000000u * (h - y));
    }

    ASSERT_TRUE(p.play());
    // The first sample needs no PullUntil: the frame was delivered before play, so no older
    // picture exists.
    GstSample* first = gst_app_sink_try_pull_sample(p.sink(), 5 * GST_SECOND);
    ASSERT_NE(first, nullptr);
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(first)));
    EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), w);
    EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), h);
    EXPECT_EQ(RowStarts(first, w, h), topDown);
    gst_sample_unref(first);

    // Samples already queued still show the old order, hence PullUntil rather than a single pull.
    share->SetVideoFlip(1);
    EXPECT_TRUE(PullUntil(p.sink(), [&](GstSample* s) { return RowStarts(s, w, h) == bottomUp; }));
    share->SetVideoFlip(0);
    EXPECT_TRUE(PullUntil(p.sink(), [&](GstSample* s) { return RowStarts(s, w, h) == topDown; }));
}

// Samples between two deliveries share the bytes of one copy, each with its
// own time stamps; what downstream writes into one stays its own. Also so
// with the late copy into a synchronised sink, as the preview runs it.
class MrvRamSrcRepeat : public ::testing::TestWithParam<const char*> {};

// max-buffers=1 without drop blocks the streaming thread while the sink is full, so the two pulls
// below are consecutive frames.
TEST_P(MrvRamSrcRepeat, SamplesWithoutANewFrameShareTheLastCopy)
{
    constexpr int w = 64, h = 32;
    TestPipeline p(GetParam());
    MRVRamShare* share = p.interfaces()->share;
    ASSERT_EQ(p.interfaces()->streamConfig->SetFormat(TypeOfSize(w, h)), S_OK);
    // Fills the whole w x h frame with one value and hands it to the element.
    auto deliver = [&](uint32_t value) {
        uint32_t* frame = share->GetVideoPtr();
        std::fill(frame, frame + w * h, value);
        share->SwapVideoPtr();
    };
    // Builds a check that every row of a sample starts with value.
    auto shows = [&](uint32_t value) {
        return [=](GstSample* s) { return RowStarts(s, w, h) == std::vector<uint32_t>(h, value); };
    };
    deliver(0x11);
    ASSERT_TRUE(p.play());
    // Skips any samples filled before the first delivery was seen.
    ASSERT_TRUE(PullUntil(p.sink(), shows(0x11)));
    GstSample* a = gst_app_sink_try_pull_sample(p.sink(), 5 * GST_SECOND);
    GstSample* b = gst_app_sink_try_pull_sample(p.sink(), 5 * GST_SECOND);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    GstBuffer* bufA = gst_sample_get_buffer(a);
    GstBuffer* bufB = gst_sample_get_buffer(b);
    EXPECT_EQ(GST_BUFFER_PTS(bufB), GST_BUFFER_PTS(bufA) + kFrameNs);
    EXPECT_EQ(GST_BUFFER_DURATION(bufB), kFrameNs);
    EXPECT_EQ(GST_BUFFER_OFFSET(bufB), GST_BUFFER_OFFSET(bufA) + 1);
    EXPECT_EQ(GST_BUFFER_OFFSET_END(bufB), GST_BUFFER_OFFSET(bufB) + 1);
    EXPECT_EQ(gst_buffer_get_size(bufB), static_cast<gsize>(w) * h * 4);
    GstMapInfo mapA, mapB;
    ASSERT_TRUE(gst_buffer_map(bufA, &mapA, GST_MAP_READ));
    ASSERT_TRUE(gst_buffer_map(bufB, &mapB, GST_MAP_READ));
    // The same mapped address for both samples shows the element pushed the one copy twice instead
    // of copying the frame again.
    EXPECT_EQ(mapA.data, mapB.data) << "no second copy of an unchanged picture";
    gst_buffer_unmap(bufB, &mapB);
    gst_buffer_unmap(bufA, &mapA);

    // The extra reference makes the buffer shared, so make_writable returns a new buffer instead
    // of b's own; the checks below prove the write never reached the bytes a and b share.
    GstBuffer* written = gst_buffer_make_writable(gst_buffer_ref(bufB));
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(written, &map, GST_MAP_WRITE));
    std::memset(map.data, 0x77, map.size);
    gst_buffer_unmap(written, &map);
    gst_buffer_unref(written);
    EXPECT_EQ(RowStarts(a, w, h), std::vector<uint32_t>(h, 0x11));
    EXPECT_EQ(RowStarts(b, w, h), std::vector<uint32_t>(h, 0x11));
    gst_sample_unref(b);
    gst_sample_unref(a);

    deliver(0x22);
    EXPECT_TRUE(PullUntil(p.sink(), shows(0x22)));
    // Samples still held downstream keep their bytes while new frames come.
    GstSample* held = gst_app_sink_try_pull_sample(p.sink(), 5 * GST_SECOND);
    ASSERT_NE(held, nullptr);
    for (uint32_t v = 0x31; v < 0x38; ++v) {
        deliver(v);
        EXPECT_TRUE(PullUntil(p.sink(), shows(v)));
    }
    EXPECT_EQ(RowStarts(held, w, h), std::vector<uint32_t>(h, 0x22));
    gst_sample_unref(held);
}

// The same test runs against an unsynchronised sink and against late copy with a synchronised
// sink.
INSTANTIATE_TEST_SUITE_P(
    Pipelines, MrvRamSrcRepeat,
    ::testing::Values("mrvramsrc name=src ! appsink name=sink max-buffers=1 sync=false",
                      "mrvramsrc name=src late-copy=true ! appsink name=sink max-buffers=1 sync=true"));

TEST(MrvRamSrc, SetFormatWhilePlayingRenegotiatesTheNewSize)
{
    TestPipeline p("mrvramsrc name=src ! appsink name=sink max-buffers=1 sync=false");
    const FilterInterfaces* i = p.interfaces();
    ASSERT_NE(i, nullptr);
    ASSERT_TRUE(p.play());
    auto widthIs = [](int width) {
        // A match also needs a buffer at least as large as the new caps require, so a sample with
        // new caps but an old-sized buffer does not count.
        return [width](GstSample* s) {
            GstVideoInfo info;
            return gst_video_info_from_caps(&info, gst_sample_get_caps(s)) && GST_VIDEO_INFO_WIDTH(&info) == width &&
                   gst_buffer_get_size(gst_sample_get_buffer(s)) >= static_cast<gsize>(GST_VIDEO_INFO_SIZE(&info));
        };
    };
    // The default 800 width must come first; only then is the size changed under a running stream.
    ASSERT_TRUE(PullUntil(p.sink(), widthIs(800)));
    ASSERT_EQ(i->streamConfig->SetFormat(TypeOfSize(320, 240)), S_OK);
    // The sharing interface reports the new size at once, before the stream has renegotiated.
    EXPECT_EQ(i->share->GetVideoWidth(), 320);
    EXPECT_EQ(i->share->GetVideoHeight(), 240);
    EXPECT_TRUE(PullUntil(p.sink(), widthIs(320)));
    EXPECT_EQ(i->share->GetVideoWidth(), 320);
    // Growing again: samples of the old, smaller size may be filled from the
    // bigger frame until the stream has caught up; the copy stays inside them.
    ASSERT_EQ(i->streamConfig->SetFormat(TypeOfSize(1024, 768)), S_OK);
    EXPECT_TRUE(PullUntil(p.sink(), widthIs(1024)));
    MediaType current;
    // The stream configuration reads back the last size set.
    ASSERT_EQ(i->streamConfig->GetFormat(&current), S_OK);
    EXPECT_EQ(current.format.bmiHeader.biWidth, 1024);
}

// A producer that changed size hands over frames the old samples cannot
// hold: until the stream renegotiated, its samples keep the last picture. The
// late copy's wait is where the stream mostly is when the producer acts.
TEST(MrvRamSrc, SamplesOfTheOldSizeKeepTheLastPictureUntilRenegotiated)
{
    // Late copy with a synchronised sink, the pipeline whose waits the comment above describes.
    TestPipeline p("mrvramsrc name=src late-copy=true ! appsink name=sink max-buffers=1 sync=true");
    const FilterInterfaces* i = p.interfaces();
    ASSERT_EQ(i->streamConfig->SetFormat(TypeOfSize(64, 32)), S_OK);
    auto deliver = [&](uint32_t value) {
        uint32_t* frame = i->share->GetVideoPtr();
        // Uses the size the sharing interface reports at that moment, so after the change to 32 x
        // 16 only 512 pixels are written.
        std::fill(frame, frame + i->share->GetVideoWidth() * i->share->GetVideoHeight(), value);
        i->share->SwapVideoPtr();
    };
    deliver(0x11);
    ASSERT_TRUE(p.play());
    auto width = [](GstSample* s) {
        GstVideoInfo info;
        return gst_video_info_from_caps(&info, gst_sample_get_caps(s)) ? GST_VIDEO_INFO_WIDTH(&info) : 0;
    };
    ASSERT_TRUE(
        PullUntil(p.sink(), [&](GstSample* s) { return RowStarts(s, 64, 32) == std::vector<uint32_t>(32, 0x11); }));
    // Shrinks the size, then delivers a frame of the new size while samples of the old one may
    // still be filled.
    ASSERT_EQ(i->streamConfig->SetFormat(TypeOfSize(32, 16)), S_OK);
    deliver(0x22);
    EXPECT_TRUE(PullUntil(
        p.sink(),
        [&](GstSample* s) {
            // A sample of the new width ends the wait; any other must still hold all 64 x 32
            // pixels of the old 0x11 picture, not part of the new frame.
            if (width(s) == 32)
                return true;
            GstMapInfo map;
            EXPECT_TRUE(gst_buffer_map(gst_sample_get_buffer(s), &map, GST_MAP_READ));
            std::vector<uint32_t> pixels(map.size / 4);
            std::memcpy(pixels.data(), map.data, pixels.size() * 4);
            gst_buffer_unmap(gst_sample_get_buffer(s), &map);
            EXPECT_EQ(pixels, std::vector<uint32_t>(64 * 32, 0x11));
            return false;
        },
        50));
}

TEST(MrvRamSrc, QuickSuccessiveSizeChangesEndAtTheLastSize)
{
    // drop=true keeps a full sink from blocking the streaming thread while sizes change quickly.
    TestPipeline p("mrvramsrc name=src ! appsink name=sink max-buffers=1 drop=true sync=false");
    const FilterInterfaces* i = p.interfaces();
    ASSERT_TRUE(p.play());
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(i->streamConfig->SetFormat(TypeOfSize(64 + 16 * (k % 5), 48)), S_OK);
    ASSERT_EQ(i->streamConfig->SetFormat(TypeOfSize(200, 100)), S_OK);
    EXPECT_TRUE(PullUntil(
        p.sink(),
        [](GstSample* s) {
            GstVideoInfo info;
            return gst_video_info_from_caps(&info, gst_sample_get_caps(s)) && GST_VIDEO_INFO_WIDTH(&info) == 200;
        },
        50));
    // A zero time-out only looks at messages already on the bus, so UNKNOWN means no error was
    // posted.
    EXPECT_EQ(p.waitForEnd(0), GST_MESSAGE_UNKNOWN);  // no error on the bus
}

TEST(MrvRamSrc, SamplesMayBeLargerThanTheFrame)
{
    TestPipeline p("mrvramsrc name=src num-buffers=2 ! appsink name=sink sync=false");
    MediaType type = TypeOfSize(32, 8);
    // Makes the declared image 64 bytes larger than the pixels need.
    type.format.bmiHeader.biSizeImage += 64;
    ASSERT_EQ(p.interfaces()->streamConfig->SetFormat(type), S_OK);
    ASSERT_TRUE(p.play());
    GstSample* sample = gst_app_sink_try_pull_sample(p.sink(), 5 * GST_SECOND);
    ASSERT_NE(sample, nullptr);
    // 32 x 8 x 4 = 1024 bytes of pixels plus the 64 extra, 1088 bytes in all.
    EXPECT_EQ(gst_buffer_get_size(gst_sample_get_buffer(sample)), 32u * 8u * 4u + 64u);
    gst_sample_unref(sample);
}

// Time stamps pace a synchronised sink: 60 frames take a second of clock time.
TEST(MrvRamSrc, SixtyFramesWithASyncSinkTakeAboutOneSecond)
{
    TestPipeline p("mrvramsrc name=src num-buffers=60 ! fakesink name=sink sync=true");
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(p.play());
    ASSERT_EQ(p.waitForEnd(), GST_MESSAGE_EOS);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The last frame is due at 59 x 16.6666 ms; a sink that syncs cannot end sooner.
    EXPECT_GE(seconds, 0.98);
    // Stores the measured time in the test report for comparison between runs.
    RecordProperty("seconds_for_60_frames", std::to_string(seconds));
}

}  // namespace
}  // namespace trv::filter
