// A format update on one thread while another starts and stops the capture,
// as the console does (its window thread sets properties while the grab
// threads capture). Built also with ThreadSanitizer, which sees an unlocked
// look at the capture state even when the threads happen not to overlap.
#include "tests/device/capture/CaptureApiFixture.h"

#include <atomic>
#include <thread>

namespace trv::dev {

namespace {

const char* kHdmiBench = R"({ "cards": [ { "model": "hdmi-dvi", "serial": "K001F0101",
    "inputs": { "hdmi": { "mode": "640x480p60" }, "dvi": { "mode": "640x480p60" } } } ] })";

constexpr int kRounds = 200;

using FormatRace = capturetest::CaptureApi;

TEST_F(FormatRace, FormatUpdateWaitsForACaptureStartAndIsRefusedWhileItRuns)
{
    Open(kHdmiBench, INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO);
    const int blockSize = PrepareVideo();
    ASSERT_GT(blockSize, 0);

    std::atomic<bool> done{false};
    std::thread capture([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(TRVAPI_Capture_Start(handle), 0) << "round " << i;
            EXPECT_EQ(TRVAPI_Capture_Stop(handle), 0) << "round " << i;
        }
        done = true;
    });
    int updates = 0;
    while (!done) {
        const int result = TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT);
        EXPECT_TRUE(result == 0 || result == ERR_CAPTURE_ALREADY_STARTED) << result;
        ++updates;
    }
    capture.join();
    EXPECT_GT(updates, 0);
    EXPECT_EQ(Get(PROP_BLOCK_SIZE), blockSize);

    // A running capture keeps its geometry: the update is refused until the stop.
    ASSERT_EQ(TRVAPI_Capture_Start(handle), 0);
    EXPECT_EQ(TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT), ERR_CAPTURE_ALREADY_STARTED);
    ASSERT_EQ(TRVAPI_Capture_Stop(handle), 0);
    EXPECT_EQ(TRVAPI_Property_Update(handle, PROP_GROUP_FORMAT), 0);
}

}  // namespace

}  // namespace trv::dev
