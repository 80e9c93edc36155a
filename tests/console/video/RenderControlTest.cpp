#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

#include "console/video/RenderControl.h"
#include "tests/console/support/ConsoleTestSupport.h"

namespace {

using trv::console::RenderControl;

// A 4 x 2 picture, each pixel its own colour.
std::vector<uint32_t> Picture()
{
    return {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF, 0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
}

// What the control shows when its paint presents `picture` (none: nothing).
QImage Shown(RenderControl& render, const std::vector<uint32_t>* picture)
{
    render.SetPaint([&] {
        if (picture)
            render.Present({reinterpret_cast<const uint8_t*>(picture->data()), 4, 2, 16});
    });
    const QImage shown = render.grab().toImage().convertToFormat(QImage::Format_RGB32);
    render.SetPaint(nullptr);
    return shown;
}

// A picture of the control's size is drawn as it is, one of another size
// fills the control, and without one the control is black.
TEST(RenderControl, DrawsThePictureAtItsSizeOrFittedElseBlack)
{
    const std::vector<uint32_t> picture = Picture();
    RenderControl render;
    render.resize(4, 2);
    const QImage same = Shown(render, &picture);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(same.pixel(x, y) & 0xFFFFFF, picture[y * 4 + x]) << x << "," << y;

    render.resize(8, 4);
    const QImage fitted = Shown(render, &picture);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(fitted.pixel(x, y) & 0xFFFFFF, picture[(y / 2) * 4 + x / 2]) << x << "," << y;

    const QImage none = Shown(render, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(none.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
}

// Handles what is posted and what that posts in turn.
void Drain()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// The stream repeats a picture until a new frame comes: only a new one is
// worth a repaint, and samples that come before it draws make one.
TEST(RenderControl, RepaintsForNewPicturesOnly)
{
    const std::vector<uint32_t> picture = Picture();
    RenderControl render;
    render.resize(4, 2);
    int paints = 0;
    render.SetPaint([&] {
        ++paints;
        render.Present({reinterpret_cast<const uint8_t*>(picture.data()), 4, 2, 16});
    });
    render.show();
    ASSERT_TRUE(consoletest::WaitUntil([&] { return paints > 0; }));  // shown once
    Drain();
    paints = 0;
    for (int i = 0; i < 3; ++i)
        render.SampleReady(false);
    Drain();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(render.NewPictures(), 0);
    render.SampleReady(true);
    render.SampleReady(true);
    ASSERT_TRUE(consoletest::WaitUntil([&] { return paints > 0; }));
    Drain();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(render.NewPictures(), 2);
    EXPECT_EQ(render.PresentedPicture(), 2) << "the paint drew the newest";
    render.SetPaint(nullptr);
}

}  // namespace
