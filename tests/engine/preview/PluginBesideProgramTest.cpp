// Built into <build>/bin, beside <build>/lib/gstreamer-1.0, as an installed
// console sits beside its plugin folder; GST_PLUGIN_PATH names an empty folder.
#include "engine/preview/GraphHandler.h"

#include <gtest/gtest.h>

namespace trv {
namespace {

TEST(GraphHandlerInstalled, FindsTheFrameSourceBesideItsProgram)
{
    GraphHandler graph;
    EXPECT_EQ(graph.BuildGraph(nullptr, 64, 32), 0);
    EXPECT_TRUE(graph.Running());
}

}  // namespace
}  // namespace trv
