#pragma once
#include <cstdint>

namespace trv {

// One preview picture: 32-bit pixels in memory order B, G, R, X, row 0 on
// top, rows stride bytes apart. Valid only during the call it is passed to.
struct PreviewImage {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};

// Where the preview graph shows its pictures: the console's render widget, or
// a test's recorder. The graph never scales; the pictures come at the size
// the surface asked for (GraphHandler::SetPreviewSize), and a surface fits
// one of any other size into its own rectangle. A surface must outlive the
// graph built on it: the stream calls it until the graph is released or
// rebuilt.
class PreviewSurface {
public:
    // A sample arrived: a new picture, or the last one again (the stream
    // keeps its rate while no new frame comes). Called on the graph's
    // streaming thread; must return at once (a widget schedules a repaint
    // for a new picture only).
    virtual void SampleReady(bool newPicture) = 0;
    // Draw this picture. Called in the GUI thread from GraphHandler::Repaint
    // with the newest picture, the same one again when none came since.
    virtual void Present(const PreviewImage& image) = 0;

protected:
    ~PreviewSurface() = default;
};

}  // namespace trv
