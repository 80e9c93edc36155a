// mrvramsrc, the console's live-preview source: a GstPushSrc that streams
// the frames a producer in the same process writes into its buffers. It
// captures nothing itself.
//
// Caps: video/x-raw, format BGRx (the memory order of 32-bit RGB), the width
// and height the producer set (800 x 600 until then), and the frame rate of
// the frame time in 100 ns units (166666 gives 5000000/83333, about 60 frames
// a second). Downstream is asked for 3 buffers of width x height x 4 bytes.
//
// Feeding it (filter/gst/ShareLookup.h; the engine's preview graph does this):
// make the element by name, take its interfaces from the "interfaces"
// property, set the frame size with StreamConfig::SetFormat, start the
// pipeline, then per frame write width x height pixels into GetVideoPtr()
// and hand them over with SwapVideoPtr(). Each sample copies the frame last
// handed over; while none comes, the samples repeat it.
//
// Rank NONE: it is no source of its own, so autoplugging must never pick it;
// only a producer that asks for it by name uses it.
//
// Without a producer it streams black 800 x 600 frames, which shows the
// element negotiating and streaming on its own (from the repository's top
// folder, with the plugin built into build/run as README.md shows):
//   GST_PLUGIN_PATH=build/run/lib/gstreamer-1.0 gst-launch-1.0 -v mrvramsrc num-buffers=30 ! videoconvert ! fakesink
#include "filter/gst/GstMrvRamSrc.h"

#include "filter/core/Guid.h"
#include "filter/gst/PoolAllocator.h"
#include "filter/trace/TraceModule.h"

#include <gst/video/video.h>

#include <algorithm>
#include <numeric>
#include <string>

GST_DEBUG_CATEGORY_STATIC(mrv_ram_src_debug);
#define GST_CAT_DEFAULT mrv_ram_src_debug

using trv::filter::CVCamStream;
using trv::filter::MediaType;

namespace {

constexpr const char* kFiltersFile = ".\\Filters";

enum { PROP_0, PROP_INTERFACES, PROP_LATE_COPY };

// Late copy. A sample leaves at its time through a synchronised sink, but a
// plain push source copies the front buffer as soon as the previous sample
// left, almost a whole period before its own time: a frame delivered just
// after that copy waits nearly two periods to be seen, and a producer whose
// rate equals the stream's loses frames whenever its phase sits at the copy.
// With late copy the fill waits until kFreshWindow before the copy deadline,
// then takes a frame the moment the producer hands one over (the hand-over
// ends the wait), or the newest one at the deadline; the deadline leaves room
// for the copy itself.
constexpr GstClockTime kFreshWindow = 4 * GST_MSECOND;
constexpr GstClockTime kMinCopyLead = 1 * GST_MSECOND;
// Retired buffers beyond this go back to the pool at once, shared or not.
constexpr guint kMaxRetired = 4;

GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("video/x-raw, format = (string) BGRx, width = (int) [ 1, 16384 ], "
                                            "height = (int) [ 1, 16384 ], framerate = (fraction) [ 0/1, MAX ]"));

// The caps that stand for a media type: BGRx is the memory order of 32-bit
// RGB, and the frame time in 100 ns units gives the frame rate.
GstCaps* CapsFromMediaType(const MediaType& type)
{
    const auto& b = type.format.bmiHeader;
    int64_t num = 10000000;
    int64_t den = type.format.AvgTimePerFrame > 0 ? type.format.AvgTimePerFrame : 1;
    const int64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, b.biWidth, "height",
                               G_TYPE_INT, b.biHeight, "framerate", GST_TYPE_FRACTION, static_cast<gint>(num),
                               static_cast<gint>(den), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
}

// The media type the caps describe, the rest taken from `base`; a type no
// pin accepts when the caps are not BGRx video of a fixed size and rate.
MediaType MediaTypeFromCaps(GstCaps* caps, const MediaType& base)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx ||
        GST_VIDEO_INFO_FPS_N(&info) <= 0 || GST_VIDEO_INFO_FPS_D(&info) <= 0)
        return MediaType{};
    const int64_t frameTime =
        static_cast<int64_t>(10000000) * GST_VIDEO_INFO_FPS_D(&info) / GST_VIDEO_INFO_FPS_N(&info);
    MediaType type = base;
    auto& b = type.format.bmiHeader;
    if (b.biWidth == GST_VIDEO_INFO_WIDTH(&info) && b.biHeight == GST_VIDEO_INFO_HEIGHT(&info) &&
        type.format.AvgTimePerFrame == frameTime)
        return type;  // keeps the producer's own sample size
    b.biWidth = GST_VIDEO_INFO_WIDTH(&info);
    b.biHeight = GST_VIDEO_INFO_HEIGHT(&info);
    b.biSizeImage = trv::filter::BitmapSize(b);
    type.lSampleSize = b.biSizeImage;
    type.format.AvgTimePerFrame = frameTime;
    return type;
}

}  // namespace

G_DEFINE_TYPE(GstMrvRamSrc, gst_mrv_ram_src, GST_TYPE_PUSH_SRC)

// A pool buffer goes back to its pool only once no copy downstream shares
// its bytes: the pool would throw a shared one away and allocate anew.
static void ReleaseRetired(GstMrvRamSrc* self)
{
    for (guint i = 0; i < self->retired->len;) {
        auto* b = static_cast<GstBuffer*>(g_ptr_array_index(self->retired, i));
        if (self->retired->len > kMaxRetired || gst_buffer_is_all_memory_writable(b)) {
            gst_buffer_unref(b);
            g_ptr_array_remove_index(self->retired, i);
        } else {
            ++i;
        }
    }
}

static void Retire(GstMrvRamSrc* self)
{
    if (self->shown)
        g_ptr_array_add(self->retired, self->shown);
    self->shown = nullptr;
    ReleaseRetired(self);
}

// The next copy starts afresh: at a new negotiation, a stop, the end.
static void ForgetShown(GstMrvRamSrc* self)
{
    if (self->shown)
        gst_buffer_unref(self->shown);
    self->shown = nullptr;
    for (guint i = 0; i < self->retired->len; ++i)
        gst_buffer_unref(static_cast<GstBuffer*>(g_ptr_array_index(self->retired, i)));
    g_ptr_array_set_size(self->retired, 0);
}

static void StampBuffer(GstMrvRamSrc* self, GstBuffer* buffer, int64_t start, int64_t end)
{
    self->nextPts = static_cast<GstClockTime>(end) * 100;
    // The pin's times are in 100 ns units.
    GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(start) * 100;
    GST_BUFFER_DTS(buffer) = GST_BUFFER_PTS(buffer);
    GST_BUFFER_DURATION(buffer) = static_cast<GstClockTime>(end - start) * 100;
    GST_BUFFER_OFFSET(buffer) = self->frames;
    GST_BUFFER_OFFSET_END(buffer) = ++self->frames;
}

// The producer's hand-over, on its thread: ends a wait for it.
static void OnDelivery(GstMrvRamSrc* self)
{
    std::lock_guard<std::mutex> guard(*self->waitLock);
    if (self->waitId && self->wakeOnDelivery)
        gst_clock_id_unschedule(self->waitId);
}

static void gst_mrv_ram_src_init(GstMrvRamSrc* self)
{
    // The element is the filter: it brings up the module's trace client.
    const std::string refusal = trv::filter::trace_module::Attach();
    if (!refusal.empty())
        GST_WARNING_OBJECT(self, "not tracing: %s", refusal.c_str());
    MRV_TRACE(self, "CVCam::CVCam", kFiltersFile, "CVCam constructor");
    self->stream = new CVCamStream();
    self->interfaces.share = self->stream;
    self->interfaces.streamConfig = self->stream;
    self->interfaces.pinProperties = self->stream;
    self->frames = 0;
    self->lateCopy = FALSE;
    self->nextPts = 0;
    self->copyTime = 0;
    self->seenDeliveries = 0;
    self->waitLock = new std::mutex();
    self->waitId = nullptr;
    self->wakeOnDelivery = FALSE;
    self->flushing = FALSE;
    self->shown = nullptr;
    self->shownPicture = 0;
    self->filledPicture = 0;
    self->retired = g_ptr_array_new();
    GstPad* pad = GST_BASE_SRC_PAD(self);
    self->stream->SetReconnectHandler([pad] { gst_pad_mark_reconfigure(pad); });
    self->stream->SetDeliveryHandler([self] { OnDelivery(self); });
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
    gst_base_src_set_live(GST_BASE_SRC(self), FALSE);
    MRV_TRACE(self, "CVCam::CVCam", kFiltersFile, "CVCam constructor end ...");
}

static void gst_mrv_ram_src_finalize(GObject* object)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(object);
    MRV_TRACE(self, "CVCam::~CVCam", kFiltersFile, "CVCam Destructor");
    trv::filter::trace_module::Detach();
    ForgetShown(self);
    g_ptr_array_free(self->retired, TRUE);
    delete self->stream;
    self->stream = nullptr;
    delete self->waitLock;
    self->waitLock = nullptr;
    G_OBJECT_CLASS(gst_mrv_ram_src_parent_class)->finalize(object);
}

static void gst_mrv_ram_src_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(object);
    if (id == PROP_INTERFACES)
        g_value_set_pointer(value, &self->interfaces);
    else if (id == PROP_LATE_COPY)
        g_value_set_boolean(value, self->lateCopy);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

static void gst_mrv_ram_src_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(object);
    if (id == PROP_LATE_COPY)
        self->lateCopy = g_value_get_boolean(value);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

static GstCaps* gst_mrv_ram_src_get_caps(GstBaseSrc* src, GstCaps* filter)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    MediaType type;
    self->stream->GetMediaType(0, &type);
    GstCaps* caps = CapsFromMediaType(type);
    if (filter) {
        GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = both;
    }
    return caps;
}

static gboolean gst_mrv_ram_src_set_caps(GstBaseSrc* src, GstCaps* caps)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    // Only the current type connects: a stream of any other shape is refused.
    const MediaType type = MediaTypeFromCaps(caps, self->stream->CurrentMediaType());
    if (self->stream->CheckMediaType(type) != trv::filter::S_OK) {
        GST_WARNING_OBJECT(self, "refusing caps %" GST_PTR_FORMAT, caps);
        return FALSE;
    }
    if (self->stream->SetMediaType(type) != trv::filter::S_OK)
        return FALSE;
    self->stream->SetConnected(true);
    return TRUE;
}

// The pin offers exactly its current type. A producer may change that type
// between the offer and the connection; the offer is then made again.
static gboolean gst_mrv_ram_src_negotiate(GstBaseSrc* src)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const MediaType offered = self->stream->CurrentMediaType();
        GstCaps* caps = CapsFromMediaType(offered);
        const bool accepted = gst_pad_peer_query_accept_caps(GST_BASE_SRC_PAD(src), caps);
        const bool connected = accepted && gst_base_src_set_caps(src, caps);
        gst_caps_unref(caps);
        if (connected)
            return TRUE;
        if (trv::filter::SameMediaType(offered, self->stream->CurrentMediaType())) {
            GST_WARNING_OBJECT(self, "downstream refuses the current type");
            return FALSE;
        }
    }
    return FALSE;
}

static gboolean gst_mrv_ram_src_decide_allocation(GstBaseSrc* src, GstQuery* query)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    GstCaps* caps = nullptr;
    gst_query_parse_allocation(query, &caps, nullptr);
    if (!caps)
        return FALSE;
    trv::filter::PoolAllocator allocator(caps);
    trv::filter::AllocatorProperties request;
    const trv::filter::HRESULT hr = self->stream->DecideBufferSize(allocator, &request);
    if (!trv::filter::Succeeded(hr)) {
        GST_ELEMENT_ERROR(self, RESOURCE, NO_SPACE_LEFT, ("Cannot allocate the frame buffers"),
                          ("DecideBufferSize failed: 0x%08x", static_cast<unsigned>(hr)));
        return FALSE;
    }
    // Buffers of the old pool must not be repeated into the new stream.
    ForgetShown(self);
    GstBufferPool* pool = allocator.TakePool();
    if (gst_query_get_n_allocation_pools(query) > 0)
        gst_query_set_nth_allocation_pool(query, 0, pool, allocator.size(), allocator.MinBuffers(), 0);
    else
        gst_query_add_allocation_pool(query, pool, allocator.size(), allocator.MinBuffers(), 0);
    gst_object_unref(pool);
    return TRUE;
}

static gboolean gst_mrv_ram_src_start(GstBaseSrc* src)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    self->frames = 0;
    self->nextPts = 0;
    self->seenDeliveries = self->stream->Deliveries();
    {
        std::lock_guard<std::mutex> guard(*self->waitLock);
        self->flushing = FALSE;
    }
    self->stream->OnThreadCreate();
    return TRUE;
}

// A flush or a stop ends the late copy's wait at once.
static gboolean gst_mrv_ram_src_unlock(GstBaseSrc* src)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    std::lock_guard<std::mutex> guard(*self->waitLock);
    self->flushing = TRUE;
    if (self->waitId)
        gst_clock_id_unschedule(self->waitId);
    return TRUE;
}

static gboolean gst_mrv_ram_src_unlock_stop(GstBaseSrc* src)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    std::lock_guard<std::mutex> guard(*self->waitLock);
    self->flushing = FALSE;
    return TRUE;
}

static gboolean gst_mrv_ram_src_stop(GstBaseSrc* src)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    ForgetShown(self);
    self->stream->SetConnected(false);
    return TRUE;
}

// Waits on the element's clock until `at`, or with `orDelivery` until the
// producer hands over a frame not copied yet; false when the wait was ended
// by a flush or a stop.
static bool WaitUntil(GstMrvRamSrc* self, GstClock* clock, GstClockTime at, bool orDelivery)
{
    std::unique_lock<std::mutex> lock(*self->waitLock);
    // Checked under the lock the hand-over takes: none slips in between.
    if (self->flushing || (orDelivery && self->stream->Deliveries() != self->seenDeliveries))
        return !self->flushing;
    GstClockID id = gst_clock_new_single_shot_id(clock, at);
    self->waitId = id;
    self->wakeOnDelivery = orDelivery;
    lock.unlock();
    gst_clock_id_wait(id, nullptr);
    lock.lock();
    self->waitId = nullptr;
    self->wakeOnDelivery = FALSE;
    const bool go = !self->flushing;
    lock.unlock();
    gst_clock_id_unref(id);
    return go;
}

// The late copy's wait before the next sample; false when flushing. Nothing
// to wait for without a clock or once the sample's time has passed (preroll,
// a stalled stream).
static bool WaitForCopyTime(GstMrvRamSrc* self, GstClockTime period)
{
    GstClock* clock = gst_element_get_clock(GST_ELEMENT(self));
    if (!clock)
        return true;
    const GstClockTime running =
        gst_segment_to_running_time(&GST_BASE_SRC(self)->segment, GST_FORMAT_TIME, self->nextPts);
    bool go = true;
    if (GST_CLOCK_TIME_IS_VALID(running) && period > 0) {
        const GstClockTime due = gst_element_get_base_time(GST_ELEMENT(self)) + running;
        const GstClockTime lead = std::clamp(2 * self->copyTime + kMinCopyLead, kMinCopyLead, period / 2);
        const GstClockTime deadline = due > lead ? due - lead : 0;
        const GstClockTime opens = deadline - std::min({kFreshWindow, period / 2, deadline});
        // One wake a sample while nothing comes: at the deadline, or at a
        // hand-over; one that came before the window opened waits for it.
        for (GstClockTime now = gst_clock_get_time(clock); go && now < deadline; now = gst_clock_get_time(clock)) {
            const bool handedOver = self->stream->Deliveries() != self->seenDeliveries;
            if (handedOver && now >= opens)
                break;
            go = WaitUntil(self, clock, handedOver ? opens : deadline, !handedOver);
        }
    }
    gst_object_unref(clock);
    return go;
}

static GstFlowReturn gst_mrv_ram_src_fill(GstPushSrc* src, GstBuffer* buffer)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE))
        return GST_FLOW_ERROR;
    // Read before the copy: a frame handed over during it is new to the next one.
    self->seenDeliveries = self->stream->Deliveries();
    const GstClockTime copyStart = gst_util_get_timestamp();
    int64_t start = 0, end = 0;
    guint64 picture = 0;
    self->stream->FillBuffer(map.data, map.size, &start, &end, &picture);
    self->copyTime = gst_util_get_timestamp() - copyStart;
    gst_buffer_unmap(buffer, &map);
    self->filledPicture = picture;
    StampBuffer(self, buffer, start, end);
    return GST_FLOW_OK;
}

// Each sample waits for its copy time (late copy), then either repeats the
// last copy, when the picture has not changed since, as a buffer sharing its
// bytes, or takes a pool buffer and copies the front buffer into it. The
// pool's buffer stays here and downstream gets one sharing its bytes, so a
// repeat never holds a buffer the pool hands out again.
static GstFlowReturn gst_mrv_ram_src_create(GstBaseSrc* src, guint64 offset, guint length, GstBuffer** out)
{
    GstMrvRamSrc* self = GST_MRV_RAM_SRC(src);
    if (self->lateCopy) {
        const MediaType type = self->stream->CurrentMediaType();
        const GstClockTime period = static_cast<GstClockTime>(std::max<int64_t>(type.format.AvgTimePerFrame, 0)) * 100;
        if (!WaitForCopyTime(self, period))
            return GST_FLOW_FLUSHING;
    }
    ReleaseRetired(self);
    // A buffer given by downstream is always filled. A frame of a size the
    // stream has not renegotiated yet would not fit: the last picture stays.
    const bool given = *out != nullptr;
    if (!given && self->shown) {
        self->seenDeliveries = self->stream->Deliveries();
        int64_t start = 0, end = 0;
        const gsize size = gst_buffer_get_size(self->shown);
        if (self->stream->RepeatBuffer(size, self->shownPicture, &start, &end) == trv::filter::S_OK ||
            self->stream->HoldBuffer(size, &start, &end) == trv::filter::S_OK) {
            GstBuffer* repeat = gst_buffer_copy(self->shown);
            StampBuffer(self, repeat, start, end);
            *out = repeat;
            return GST_FLOW_OK;
        }
    }
    const GstFlowReturn result = GST_BASE_SRC_CLASS(gst_mrv_ram_src_parent_class)->create(src, offset, length, out);
    if (result != GST_FLOW_OK || given)
        return result;
    Retire(self);
    self->shown = *out;
    self->shownPicture = self->filledPicture;
    *out = gst_buffer_copy(self->shown);
    return GST_FLOW_OK;
}

static void gst_mrv_ram_src_class_init(GstMrvRamSrcClass* klass)
{
    GObjectClass* gobject = G_OBJECT_CLASS(klass);
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
    GstPushSrcClass* push = GST_PUSH_SRC_CLASS(klass);

    gobject->finalize = gst_mrv_ram_src_finalize;
    gobject->get_property = gst_mrv_ram_src_get_property;
    gobject->set_property = gst_mrv_ram_src_set_property;
    g_object_class_install_property(
        gobject, PROP_INTERFACES,
        g_param_spec_pointer(MRV_RAM_SRC_INTERFACES_PROPERTY, "Interfaces",
                             "Sharing interface, stream configuration and pin properties of the output",
                             static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        gobject, PROP_LATE_COPY,
        g_param_spec_boolean(MRV_RAM_SRC_LATE_COPY_PROPERTY, "Late copy",
                             "Copy each sample just before it is due, taking a frame the producer hands over "
                             "meanwhile (for a synchronised sink)",
                             FALSE, static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));

    gst_element_class_set_static_metadata(element, "MRVRamSrc", "Source/Video",
                                          "Streams the frames a producer in the same process writes into its buffers",
                                          "Marovek");
    gst_element_class_add_metadata(element, "class-id",
                                   trv::filter::GuidToString(trv::filter::CLSID_MRVRamSrc).c_str());
    gst_element_class_add_metadata(element, "interface-id",
                                   trv::filter::GuidToString(trv::filter::IID_MRVRamShare).c_str());
    gst_element_class_add_static_pad_template(element, &src_template);

    base->get_caps = gst_mrv_ram_src_get_caps;
    base->set_caps = gst_mrv_ram_src_set_caps;
    base->negotiate = gst_mrv_ram_src_negotiate;
    base->decide_allocation = gst_mrv_ram_src_decide_allocation;
    base->start = gst_mrv_ram_src_start;
    base->stop = gst_mrv_ram_src_stop;
    base->unlock = gst_mrv_ram_src_unlock;
    base->unlock_stop = gst_mrv_ram_src_unlock_stop;
    base->create = gst_mrv_ram_src_create;
    push->fill = gst_mrv_ram_src_fill;
}

static gboolean plugin_init(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(mrv_ram_src_debug, "mrvramsrc", 0, "frame source");
    return gst_element_register(plugin, "mrvramsrc", GST_RANK_NONE, GST_TYPE_MRV_RAM_SRC);
}

#define PACKAGE "TRV"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, mrvramsrc, "Frame source fed by a producer in the same process",
                  plugin_init, "2.0", "Proprietary", PACKAGE, "TRV")
