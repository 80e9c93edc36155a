#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/records/DisplayState.h"
#include "engine/preview/PreviewSurface.h"

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstSample GstSample;

namespace trv {

namespace filter {
class MRVRamShare;
class StreamConfig;
struct MediaType;
}  // namespace filter

// A failure of the preview graph with its GRAPH_ERR_* code; the text is for
// diagnostics only.
class GraphError : public std::runtime_error {
public:
    GraphError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

// The element factories a graph is made of. Tests name others to reach the
// build's failure paths.
struct PreviewElements {
    const char* source = "mrvramsrc";
    const char* windowSink = "appsink";  // hands samples to the surface
    const char* nullSink = "fakesink";   // no window: the stream runs, nothing is shown
};

// The live preview's pipeline: the frame source element fed by the display
// worker, into a sink synchronised to the pipeline clock, so the element's
// 60 Hz stream paces what the window sees. With a surface the sink keeps the
// newest sample for GraphHandler::Repaint; without one the stream runs into a
// fake sink.
//
// With a surface the stream carries pictures of the size the surface shows
// them at (SetPreviewSize), so the producer scales each frame once, while it
// converts it, and nothing downstream copies or scales full-size frames.
//
// Threads: BuildGraph, ReleaseAll, SetFlip and Repaint in the GUI thread;
// GetFrameBuffer and DeliverFrame in the display worker, never during a build
// (builds run while the worker waits for its after-step call).
class GraphHandler {
public:
    // Initialises the media framework; throws GraphError GRAPH_ERR_COM_INIT
    // when it cannot.
    explicit GraphHandler(PreviewElements elements = {});
    virtual ~GraphHandler();
    GraphHandler(const GraphHandler&) = delete;
    GraphHandler& operator=(const GraphHandler&) = delete;

    // Stops the stream and drops the whole pipeline (element, buffers and
    // streaming thread go); not running afterwards.
    bool ReleaseAll();

    // Builds, links and starts the pipeline for frames of width x height at
    // this handler's rate; 0 or a GRAPH_ERR_* code (released on failure). A
    // null window builds the stream without one. With a window and a preview
    // size the stream's pictures have the preview size, else the frame's.
    int BuildGraph(PreviewSurface* window, int32_t width, int32_t height);

    // The size the window shows pictures at (any thread; 0 x 0: none). A
    // running stream takes it at the producer's next FitStream.
    void SetPreviewSize(int32_t width, int32_t height);
    // Producer side, before a frame is written: brings the stream to the
    // preview size, or back to the frame size the graph was built for when
    // none is set; 0, or a GRAPH_ERR_* code with the stream as it was.
    // Width() and Height() follow.
    int FitStream();

    // Presents the newest sample on the surface (GUI thread); nothing when
    // not running, without a surface or before the first sample.
    void Repaint();
    // Repaint bound to this handler, for the render control's paint.
    std::function<void()> RepaintClosure();

    // The filter's back buffer of Width() x Height() 32-bit pixels. On any
    // failure the out pointer is left as it was.
    int GetFrameBuffer(uint32_t** buffer);
    // Hands the filled back buffer to the stream.
    int DeliverFrame();
    int SetFlip(uint8_t flag);

    bool Running() const { return running_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int64_t Rate() const { return rate_; }
    // The pipeline while running, for inspection; owned by the handler.
    GstElement* Pipeline() const { return pipeline_; }

private:
    void Build(PreviewSurface* window, int32_t width, int32_t height);
    void ConfigureWindowSink();
    void SetStreamFormat(int32_t width, int32_t height);
    void ApplyStreamSize(filter::MediaType type, int32_t width, int32_t height);
    // The preview size, when the stream shows in a window and one is set.
    bool PreviewSizeFor(PreviewSurface* window, int32_t* width, int32_t* height) const;
    void KeepSample(GstSample* sample);
    GstSample* NewestSample();

    PreviewElements elements_;
    PreviewSurface* window_ = nullptr;
    bool running_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t frameWidth_ = 0;  // asked of the last build
    int32_t frameHeight_ = 0;
    int32_t askedWidth_ = 0;  // asked of the stream last
    int32_t askedHeight_ = 0;
    int64_t rate_ = 6000;                   // hundredths of hertz
    std::atomic<uint64_t> previewSize_{0};  // width << 32 | height

    GstElement* pipeline_ = nullptr;  // the graph; owns source and sink once added
    GstElement* source_ = nullptr;
    GstElement* sink_ = nullptr;
    GstPad* sourcePad_ = nullptr;
    filter::StreamConfig* streamConfig_ = nullptr;  // held by source_
    filter::MRVRamShare* share_ = nullptr;          // held by source_
    bool windowSink_ = false;                       // sink_ hands samples to window_

    std::mutex sampleLock_;  // the streaming thread replaces, Repaint reads
    GstSample* newest_ = nullptr;
};

}  // namespace trv
