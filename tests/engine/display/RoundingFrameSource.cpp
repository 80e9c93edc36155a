#include "tests/engine/display/RoundingFrameSource.h"

#include "filter/core/Guid.h"
#include "filter/gst/ShareLookup.h"

#include <gst/gst.h>

namespace trv::testing {
namespace {

// Forwards to the real frame source's configuration, but streams widths
// rounded down to a multiple of 16, as a source with a coarser frame
// granularity would.
class RoundingConfig final : public filter::StreamConfig {
public:
    explicit RoundingConfig(filter::StreamConfig* inner) : inner_(inner) {}

    filter::HRESULT SetFormat(const filter::MediaType& type) override
    {
        filter::MediaType rounded = type;
        auto& b = rounded.format.bmiHeader;
        b.biWidth &= ~15;
        b.biSizeImage = filter::BitmapSize(b);
        rounded.lSampleSize = b.biSizeImage;
        return inner_->SetFormat(rounded);
    }
    filter::HRESULT GetFormat(filter::MediaType* type) override { return inner_->GetFormat(type); }
    filter::HRESULT GetNumberOfCapabilities(int* count, int* size) override
    {
        return inner_->GetNumberOfCapabilities(count, size);
    }
    filter::HRESULT GetStreamCaps(int index, filter::MediaType* type, filter::VideoStreamConfigCaps* caps) override
    {
        return inner_->GetStreamCaps(index, type, caps);
    }

private:
    filter::StreamConfig* inner_;
};

struct RoundingSource {
    GstBin parent;
    RoundingConfig* config;
    filter::FilterInterfaces interfaces;
};

struct RoundingSourceClass {
    GstBinClass parent_class;
};

G_DEFINE_TYPE(RoundingSource, rounding_source, GST_TYPE_BIN)

void rounding_source_init(RoundingSource* self)
{
    self->config = nullptr;
    self->interfaces = {};
    GstElement* inner = gst_element_factory_make(filter::kFrameSourceElement, "inner");
    if (!inner)
        return;
    gst_bin_add(GST_BIN(self), inner);
    const filter::FilterInterfaces* real = filter::QueryFilterInterfaces(inner);
    self->config = new RoundingConfig(real->streamConfig);
    self->interfaces = {real->share, self->config, real->pinProperties};
    GstPad* pad = gst_element_get_static_pad(inner, "src");
    gst_element_add_pad(GST_ELEMENT(self), gst_ghost_pad_new("src", pad));
    gst_object_unref(pad);
}

void rounding_source_finalize(GObject* object)
{
    delete reinterpret_cast<RoundingSource*>(object)->config;
    G_OBJECT_CLASS(rounding_source_parent_class)->finalize(object);
}

void rounding_source_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (id == 1)
        g_value_set_pointer(value, &reinterpret_cast<RoundingSource*>(object)->interfaces);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void rounding_source_class_init(RoundingSourceClass* klass)
{
    GObjectClass* gobject = G_OBJECT_CLASS(klass);
    gobject->finalize = rounding_source_finalize;
    gobject->get_property = rounding_source_get_property;
    g_object_class_install_property(
        gobject, 1,
        g_param_spec_pointer("interfaces", "Interfaces", "The frame source's interfaces",
                             static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Rounding frame source", "Source/Video",
                                          "A frame source that streams widths in steps of 16", "TRV tests");
    gst_element_class_add_metadata(element, "interface-id", filter::GuidToString(filter::IID_MRVRamShare).c_str());
}

}  // namespace

bool RegisterRoundingFrameSource()
{
    static const bool registered =
        gst_element_register(nullptr, kRoundingFrameSource, GST_RANK_NONE, rounding_source_get_type());
    return registered;
}

}  // namespace trv::testing
