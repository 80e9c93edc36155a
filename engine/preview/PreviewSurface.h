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
// a test's recorder. The graph never scales; the surface fits the picture
// into its own rectangle.
class PreviewSurface {
public:
    // A new picture arrived. Called on the graph's streaming thread; must
    // return at once (a widget schedules a repaint).
    virtual void SampleReady() = 0;
    // Draw this picture. Called in the GUI thread from GraphHandler::Repaint
    // with the newest picture, the same one again when none came since.
    virtual void Present(const PreviewImage& image) = 0;

protected:
    ~PreviewSurface() = default;
};

}  // namespace trv
