#pragma once
#include "filter/core/MediaTypes.h"
#include "filter/gst/ShareLookup.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>

namespace trv::filter {

// Why this program shares the machine's /dev/shm; empty when it has one of
// its own (see GstTestEnvironment.cpp).
const std::string& NoPrivateShm();

// A pipeline from a launch description, stopped and freed on scope exit.
class TestPipeline {
public:
    explicit TestPipeline(const std::string& description)
    {
        GError* error = nullptr;
        pipeline_ = gst_parse_launch(description.c_str(), &error);
        if (error) {
            ADD_FAILURE() << description << ": " << error->message;
            g_error_free(error);
        }
        if (pipeline_)
            gst_object_ref_sink(pipeline_);
    }
    ~TestPipeline()
    {
        if (!pipeline_)
            return;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    TestPipeline(const TestPipeline&) = delete;
    TestPipeline& operator=(const TestPipeline&) = delete;

    GstElement* get() const { return pipeline_; }
    // A named element; the pipeline keeps it alive.
    GstElement* element(const char* name) const
    {
        GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline_), name);
        if (e)
            gst_object_unref(e);
        return e;
    }
    GstAppSink* sink() const { return GST_APP_SINK(element("sink")); }
    const FilterInterfaces* interfaces() const { return QueryFilterInterfaces(element("src")); }
    bool play() const { return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE; }

    // The next error or end-of-stream message, or GST_MESSAGE_UNKNOWN on time-out.
    GstMessageType waitForEnd(GstClockTime timeout = 10 * GST_SECOND) const
    {
        GstBus* bus = gst_element_get_bus(pipeline_);
        GstMessage* msg =
            gst_bus_timed_pop_filtered(bus, timeout, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
        gst_object_unref(bus);
        if (!msg)
            return GST_MESSAGE_UNKNOWN;
        const GstMessageType type = GST_MESSAGE_TYPE(msg);
        gst_message_unref(msg);
        return type;
    }

private:
    GstElement* pipeline_ = nullptr;
};

inline MediaType TypeOfSize(int32_t width, int32_t height)
{
    MediaType t = DefaultMediaType();
    t.format.bmiHeader.biWidth = width;
    t.format.bmiHeader.biHeight = height;
    t.format.bmiHeader.biSizeImage = BitmapSize(t.format.bmiHeader);
    t.lSampleSize = t.format.bmiHeader.biSizeImage;
    return t;
}

}  // namespace trv::filter
