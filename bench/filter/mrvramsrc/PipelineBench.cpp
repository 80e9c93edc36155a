// Samples out of the element itself, pulled by an application sink as fast as
// it can take them: "ratio" is their rate over that of memcpy of the same
// bytes, the two timed in alternating rounds of a few samples each. With
// "fresh" the producer hands over a frame before every sample, so each one is
// copied; without, samples repeat the last copy.
#include "filter/core/MediaTypes.h"
#include "filter/gst/ShareLookup.h"
#include "bench/support/Ratio.h"

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstring>
#include <vector>

namespace trv::filter {
namespace {

constexpr int kWarmUpSamples = 3;
// The streaming thread fills the next sample while the baseline runs: several
// samples a round keep that head start small.
constexpr int kSamplesPerRound = 4;

// The plugin of this build tree, whatever GST_PLUGIN_PATH says.
bool LoadPlugin()
{
    static const bool loaded = [] {
        gst_init(nullptr, nullptr);
        gst_registry_scan_path(gst_registry_get(), FILTER_PLUGIN_DIR);
        GstElementFactory* f = gst_element_factory_find(kFrameSourceElement);
        if (f)
            gst_object_unref(f);
        return f != nullptr;
    }();
    return loaded;
}

void BM_PipelineSamples(benchmark::State& state)
{
    if (!LoadPlugin()) {
        state.SkipWithError("mrvramsrc not found");
        return;
    }
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    GstElement* pipeline = gst_parse_launch("mrvramsrc name=src ! appsink name=sink max-buffers=1 sync=false", nullptr);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    const FilterInterfaces* i = QueryFilterInterfaces(src);
    MediaType type = DefaultMediaType();
    type.format.bmiHeader.biWidth = width;
    type.format.bmiHeader.biHeight = height;
    type.format.bmiHeader.biSizeImage = BitmapSize(type.format.bmiHeader);
    i->streamConfig->SetFormat(type);
    i->share->SetVideoFlip(static_cast<uint8_t>(state.range(2)));
    const bool fresh = state.range(3) != 0;

    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    bool failed = false;
    const auto pull = [&] {
        if (fresh)
            i->share->SwapVideoPtr();
        GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
        if (!sample) {
            failed = true;
            return;
        }
        gst_sample_unref(sample);
    };
    // Negotiation, the pool's buffers and their first touch happen here, not
    // in the timed rounds.
    for (int k = 0; k < kWarmUpSamples && !failed; ++k)
        pull();
    benchsupport::MemcpyBaseline baseline(bytes);
    if (failed)
        state.SkipWithError("no sample");
    else
        benchsupport::MeasureRatio(
            state,
            [&] {
                for (int k = 0; k < kSamplesPerRound; ++k)
                    baseline();
            },
            [&] {
                for (int k = 0; k < kSamplesPerRound && !failed; ++k)
                    pull();
                if (failed)
                    state.SkipWithError("no sample");
            });
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(src);
    gst_object_unref(pipeline);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamplesPerRound);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSamplesPerRound * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_PipelineSamples)
    ->ArgNames({"width", "height", "flip", "fresh"})
    ->Args({1920, 1080, 0, 1})
    ->Args({1920, 1080, 1, 1})
    ->Args({3840, 2160, 0, 1})
    ->Args({3840, 2160, 1, 1})
    ->Args({3840, 2160, 0, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace
}  // namespace trv::filter
