#include "engine/preview/GraphHandler.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "filter/core/MRVRamShare.h"
#include "filter/core/MediaTypes.h"
#include "filter/core/StreamConfig.h"
#include "filter/gst/ShareLookup.h"

namespace trv {
namespace {

// An installed program finds the frame source in <prefix>/lib/gstreamer-1.0
// beside its own bin folder; the registry learns that folder once.
void AddPluginFolderBesideExecutable()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec)
            return;
        const auto folder = exe.parent_path().parent_path() / "lib" / "gstreamer-1.0";
        if (std::filesystem::is_directory(folder, ec))
            gst_registry_scan_path(gst_registry_get(), folder.c_str());
    });
}

void Fail(int code, const char* text)
{
    throw GraphError(code, text);
}

// The pin's type that a caps structure stands for: BGRx video is the RGB32
// type with a VideoInfo format; anything else has no VideoInfo format.
bool VideoInfoType(const GstStructure* s, filter::MediaType* type)
{
    if (!gst_structure_has_name(s, "video/x-raw"))
        return false;
    const gchar* format = gst_structure_get_string(s, "format");
    if (!format || g_strcmp0(format, "BGRx") != 0)
        return false;
    *type = filter::DefaultMediaType();
    int value = 0;
    if (gst_structure_get_int(s, "width", &value))
        type->format.bmiHeader.biWidth = value;
    if (gst_structure_get_int(s, "height", &value))
        type->format.bmiHeader.biHeight = value;
    return true;
}

// The frame source repeats an unchanged picture as a buffer sharing the
// memory of the last one; a new picture comes in memory of its own (the pool
// never hands out memory that is still shared).
bool SameBytes(GstSample* a, GstSample* b)
{
    GstBuffer* x = gst_sample_get_buffer(a);
    GstBuffer* y = gst_sample_get_buffer(b);
    return x && y && gst_buffer_n_memory(x) == 1 && gst_buffer_n_memory(y) == 1 &&
           gst_buffer_peek_memory(x, 0) == gst_buffer_peek_memory(y, 0) &&
           gst_caps_is_equal(gst_sample_get_caps(a), gst_sample_get_caps(b));
}

}  // namespace

GraphHandler::GraphHandler(PreviewElements elements) : elements_(elements)
{
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        g_clear_error(&error);
        Fail(GRAPH_ERR_COM_INIT, "Failed to initialize COM library");
    }
    AddPluginFolderBesideExecutable();
}

GraphHandler::~GraphHandler()
{
    ReleaseAll();
}

bool GraphHandler::ReleaseAll()
{
    // Stopping first ends the streaming thread, so no sample callback runs
    // while the elements go.
    if (pipeline_)
        gst_element_set_state(pipeline_, GST_STATE_NULL);
    share_ = nullptr;
    streamConfig_ = nullptr;
    gst_clear_object(&sourcePad_);
    gst_clear_object(&source_);
    gst_clear_object(&sink_);
    gst_clear_object(&pipeline_);
    windowSink_ = false;
    GstSample* dropped = nullptr;
    {
        std::lock_guard<std::mutex> guard(sampleLock_);
        std::swap(dropped, newest_);
    }
    if (dropped)
        gst_sample_unref(dropped);
    running_ = false;
    return true;
}

int GraphHandler::BuildGraph(PreviewSurface* window, int32_t width, int32_t height)
{
    try {
        Build(window, width, height);
        return 0;
    } catch (const GraphError& e) {
        ReleaseAll();
        return e.Code();
    }
}

void GraphHandler::Build(PreviewSurface* window, int32_t width, int32_t height)
{
    ReleaseAll();
    window_ = window;

    pipeline_ = gst_pipeline_new("preview");
    if (!pipeline_)
        Fail(GRAPH_ERR_GRAPH_BUILDER, "Failed to create IGraphBuilder Interface");
    gst_object_ref_sink(pipeline_);

    sink_ = gst_element_factory_make(window ? elements_.windowSink : elements_.nullSink, "renderer");
    if (!sink_)
        Fail(GRAPH_ERR_CREATE_FILTER, "Failed to create VMR9");
    gst_object_ref_sink(sink_);
    if (!gst_bin_add(GST_BIN(pipeline_), sink_))
        Fail(GRAPH_ERR_ADD_FILTER, "Failed to add VMR filter on grap");

    source_ = gst_element_factory_make(elements_.source, "source");
    if (!source_)
        Fail(GRAPH_ERR_CREATE_FILTER, "Failed to create filter");
    gst_object_ref_sink(source_);
    const filter::FilterInterfaces* interfaces = filter::QueryFilterInterfaces(source_);
    if (!interfaces || !interfaces->share)
        Fail(GRAPH_ERR_SHARING_INTERFACE, "Failed to get sharing interface");
    share_ = interfaces->share;
    // Each sample copies the newest frame just before the sink shows it, so
    // a delivered frame is seen within about one sample period.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source_), "late-copy"))
        g_object_set(source_, "late-copy", TRUE, nullptr);
    if (!gst_bin_add(GST_BIN(pipeline_), source_))
        Fail(GRAPH_ERR_ADD_FILTER, "Failed to add source filter on graph");

    if (window)
        ConfigureWindowSink();
    else
        g_object_set(sink_, "sync", TRUE, nullptr);  // paced like the window's stream

    sourcePad_ = gst_element_get_static_pad(source_, "src");
    if (!sourcePad_)
        Fail(GRAPH_ERR_ENUM_PINS, "Failed to enumerate filter pins");
    streamConfig_ = interfaces->streamConfig;
    frameWidth_ = width;
    frameHeight_ = height;
    PreviewSizeFor(window, &width, &height);
    SetStreamFormat(width, height);

    if (!gst_element_link(source_, sink_))
        Fail(GRAPH_ERR_ADD_FILTER, "Failed to connect filter to renderer");
    // An asynchronous change (the sink prerolls) is a start.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        Fail(GRAPH_ERR_MEDIA_CONTROL, "Media Control not available");
    running_ = true;
}

void GraphHandler::ConfigureWindowSink()
{
    if (!GST_IS_APP_SINK(sink_))
        Fail(GRAPH_ERR_FILTER_CONFIG, "Filter configuration failed");
    GstAppSink* appSink = GST_APP_SINK(sink_);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    gst_app_sink_set_caps(appSink, caps);
    gst_caps_unref(caps);
    gst_app_sink_set_max_buffers(appSink, 1);
    gst_app_sink_set_drop(appSink, TRUE);
    gst_app_sink_set_emit_signals(appSink, FALSE);
    g_object_set(sink_, "sync", TRUE, nullptr);

    if (g_signal_lookup("new-sample", G_OBJECT_TYPE(sink_)) == 0)
        Fail(GRAPH_ERR_WINDOWLESS, "Windowless mode initialization failed");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* s, gpointer self) -> GstFlowReturn {
        GstSample* sample = gst_app_sink_pull_sample(s);
        if (sample)
            static_cast<GraphHandler*>(self)->KeepSample(sample);
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(appSink, &callbacks, this, nullptr);
    windowSink_ = true;
}

void GraphHandler::SetStreamFormat(int32_t width, int32_t height)
{
    GstCaps* caps = gst_pad_query_caps(sourcePad_, nullptr);
    if (!caps || gst_caps_is_empty(caps)) {
        if (caps)
            gst_caps_unref(caps);
        Fail(GRAPH_ERR_ENUM_MEDIA_TYPES, "Failed to enumerate media types");
    }
    if (!streamConfig_) {
        gst_caps_unref(caps);
        Fail(GRAPH_ERR_STREAM_CONFIG, "Stream Configuration failed");
    }
    filter::MediaType type;
    bool found = false;
    for (guint i = 0; i < gst_caps_get_size(caps) && !found; ++i)
        found = VideoInfoType(gst_caps_get_structure(caps, i), &type);
    gst_caps_unref(caps);
    // Never hand the stream an empty type.
    if (!found)
        Fail(GRAPH_ERR_STREAM_CONFIG, "Stream Configuration failed");

    type.format.AvgTimePerFrame = 1000000000 / rate_;
    ApplyStreamSize(type, width, height);
}

void GraphHandler::ApplyStreamSize(filter::MediaType type, int32_t width, int32_t height)
{
    askedWidth_ = width;
    askedHeight_ = height;
    auto& vih = type.format;
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biSizeImage = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    type.lSampleSize = vih.bmiHeader.biSizeImage;
    if (!filter::Succeeded(streamConfig_->SetFormat(type)))
        Fail(GRAPH_ERR_STREAM_CONFIG, "Stream Configuration failed");

    filter::MediaType actual;
    if (!filter::Succeeded(streamConfig_->GetFormat(&actual)) || actual.cbFormat == 0)
        Fail(GRAPH_ERR_STREAM_CONFIG, "Stream Configuratation failed");
    width_ = actual.format.bmiHeader.biWidth;
    height_ =
        actual.format.bmiHeader.biHeight < 0 ? -actual.format.bmiHeader.biHeight : actual.format.bmiHeader.biHeight;
}

void GraphHandler::SetPreviewSize(int32_t width, int32_t height)
{
    const bool valid = width > 0 && height > 0;
    previewSize_.store(valid ? static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height) : 0);
}

bool GraphHandler::PreviewSizeFor(PreviewSurface* window, int32_t* width, int32_t* height) const
{
    const uint64_t size = previewSize_.load();
    if (!window || size == 0)
        return false;
    *width = static_cast<int32_t>(size >> 32);
    *height = static_cast<int32_t>(size & 0xFFFFFFFFu);
    return true;
}

int GraphHandler::FitStream()
{
    if (!running_)
        return GRAPH_ERR_NOT_RUNNING;
    int32_t width = frameWidth_, height = frameHeight_;
    PreviewSizeFor(window_, &width, &height);
    // A stream that gave another size than asked keeps it until the ask changes.
    if (width == askedWidth_ && height == askedHeight_)
        return 0;
    filter::MediaType type;
    if (!streamConfig_ || !filter::Succeeded(streamConfig_->GetFormat(&type)))
        return GRAPH_ERR_STREAM_CONFIG;
    try {
        ApplyStreamSize(type, width, height);
    } catch (const GraphError& e) {
        return e.Code();
    }
    return 0;
}

void GraphHandler::KeepSample(GstSample* sample)
{
    GstSample* old = nullptr;
    bool newPicture = true;
    {
        std::lock_guard<std::mutex> guard(sampleLock_);
        old = newest_;
        newest_ = sample;
        if (old)
            newPicture = !SameBytes(old, sample);
    }
    if (old)
        gst_sample_unref(old);
    window_->SampleReady(newPicture);
}

GstSample* GraphHandler::NewestSample()
{
    std::lock_guard<std::mutex> guard(sampleLock_);
    return newest_ ? gst_sample_ref(newest_) : nullptr;
}

void GraphHandler::Repaint()
{
    if (!running_ || !window_ || !windowSink_)
        return;
    GstSample* sample = NewestSample();
    if (!sample)
        return;
    GstVideoInfo info;
    GstVideoFrame frame;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    if (buffer && caps && gst_video_info_from_caps(&info, caps) &&
        gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        PreviewImage image;
        image.pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        image.width = GST_VIDEO_FRAME_WIDTH(&frame);
        image.height = GST_VIDEO_FRAME_HEIGHT(&frame);
        image.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        window_->Present(image);
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
}

std::function<void()> GraphHandler::RepaintClosure()
{
    return [this] { Repaint(); };
}

int GraphHandler::GetFrameBuffer(uint32_t** buffer)
{
    if (!running_)
        return GRAPH_ERR_NOT_RUNNING;
    if (!share_ || !buffer)
        return GRAPH_ERR_INVALID_POINTER;
    if (share_->GetVideoWidth() != width_ || share_->GetVideoHeight() != height_)
        return GRAPH_ERR_SIZE_MISMATCH;
    uint32_t* back = share_->GetVideoPtr();
    if (!back)
        return GRAPH_ERR_NOT_RUNNING;
    *buffer = back;
    return 0;
}

int GraphHandler::DeliverFrame()
{
    if (!running_)
        return GRAPH_ERR_NOT_RUNNING;
    if (!share_)
        return GRAPH_ERR_INVALID_POINTER;
    share_->SwapVideoPtr();
    return 0;
}

int GraphHandler::SetFlip(uint8_t flag)
{
    if (!running_)
        return GRAPH_ERR_NOT_RUNNING;
    if (!share_)
        return GRAPH_ERR_INVALID_POINTER;
    share_->SetVideoFlip(flag);
    return 0;
}

}  // namespace trv
