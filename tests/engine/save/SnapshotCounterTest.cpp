// Alone in its program: the snapshot counter is one per process, so no
// other test may take a snapshot first.
#include <gtest/gtest.h>

#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/save/SaverThread.h"
#include "tests/engine/save/TestSnapshots.h"
#include "trvapi32_props.h"

namespace trv {
namespace {

TEST(SnapshotCounter, FirstSnapshotOfAProcessIsSnap2AndNumbersAreNotReused)
{
    ManualGuiDispatcher gui;
    TestSnapshots snapshots;
    ThreadResourceQueue<FrameDescriptor> output;
    SaverThread saver(&snapshots, &gui);
    saver.SetOutputQueue(&output);
    FrameDescriptor frame;
    frame.AllocateBuffers(2, 2, 12, PIXEL_FORMAT_RGB24);
    auto snap = [&] {
        saver.RequestSnapshot();
        saver.InputQueue()->Push(&frame);
        saver.Step();
        EXPECT_EQ(output.Pop(0), &frame);
        return snapshots.list.back()->name;
    };
    EXPECT_EQ(snap(), "Snap_2");
    EXPECT_EQ(snap(), "Snap_3");
    snapshots.list.clear();  // deleting snapshots frees no number
    EXPECT_EQ(snap(), "Snap_4");
}

}  // namespace
}  // namespace trv
