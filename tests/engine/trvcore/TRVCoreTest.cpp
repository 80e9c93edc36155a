// The engine object on model benches: init, enumeration, selection, the
// snapshot and event lists and application messages.
#include "engine/trvcore/TRVCore.h"

#include <atomic>
#include <set>
#include <thread>

#include "device/api/ScopedDeviceModelFactory.h"
#include "device/system/testing/FakeDeviceModel.h"
#include "engine/core/ConsoleStatus.h"
#include "engine/grab/GrabThread.h"
#include "tests/engine/support/EngineBench.h"
#include "trvapi32_props.h"

namespace {

using enginetest::EngineBench;
using trv::TRVCore;

// Engine-bench fixture with a device lookup; each test builds its own bench with UseBench before
// it makes a TRVCore, so the engine's init finds that bench's cards.
class TRVCoreTest : public EngineBench {
protected:
    // Scans indexes 0 to GetDeviceCount()-1 and returns the first device whose deviceType matches,
    // or null when none does; with two devices of one type only the lower index is found.
    static const trv::DeviceDescriptor* OfType(const TRVCore& core, int type)
    {
        for (int i = 0; i < core.GetDeviceCount(); ++i)
            if (core.GetDevice(i)->deviceType == type)
                return core.GetDevice(i);
        return nullptr;
    }
};

TEST_F(TRVCoreTest, DefaultBenchListsEveryDeviceWithItsInputsAndCards)
{
    UseBench("");
    // The RAII holder clears the console status even when an ASSERT returns early, and the status
    // starts at searching so the test can see init move it to waiting.
    trv::ConsoleStatus status;
    struct Installed {
        explicit Installed(trv::ConsoleStatus* s) { trv::SetConsoleStatus(s); }
        ~Installed() { trv::SetConsoleStatus(nullptr); }
    } installed(&status);
    status.Set(trv::CONSOLE_STATE_SEARCHING);
    {
        TRVCore core;
        InitEngine(core);
        ASSERT_TRUE(core.EngineReady());
        EXPECT_EQ(status.Current(), trv::CONSOLE_STATE_WAITING);
        uint8_t major, minor, build;
        core.GetApiVersion(major, minor, build);
        // The version is packed as major*10000 + minor*100 + build, so 20009 means major 2, minor
        // 0, build 9 (2*10000 + 0*100 + 9).
        EXPECT_EQ(major * 10000 + minor * 100 + build, 20009);

        ASSERT_EQ(core.GetDeviceCount(), 3);
        // Indexes outside 0 to count-1 give null on either side.
        EXPECT_EQ(core.GetDevice(3), nullptr);
        EXPECT_EQ(core.GetDevice(-1), nullptr);

        const trv::DeviceDescriptor* hdmi = OfType(core, DEVICE_TYPE_HDMI_DVI);
        ASSERT_NE(hdmi, nullptr);
        EXPECT_STREQ(hdmi->serialNumber, "K001F0101");
        EXPECT_EQ(hdmi->cardCount, 1);
        // cards holds only the cards after the first: this single-card device has cardCount 1 and
        // an empty list, and the two-card array below has cardCount 2 and one entry.
        EXPECT_TRUE(hdmi->cards.empty());
        EXPECT_FALSE(hdmi->firmwareUpdateNeeded);
        ASSERT_EQ(hdmi->InputCount(), 2);
        std::set<std::string> names;
        for (const trv::InputDescriptor& in : hdmi->inputs) {
            names.insert(in.name);
            EXPECT_GE(in.videoSource, 0);
            EXPECT_GE(in.audioSource, 0);
        }
        EXPECT_EQ(names, (std::set<std::string>{"HDMI", "DVI"}));

        const trv::DeviceDescriptor* dp = OfType(core, DEVICE_TYPE_DP);
        ASSERT_NE(dp, nullptr);
        EXPECT_STREQ(dp->inputs.at(0).name, "DisplayPort");

        // The array is found by its card type, which OfType compares against deviceType.
        const trv::DeviceDescriptor* array = OfType(core, CARD_TYPE_LVDS_ARRAY2);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->cardCount, 2);
        ASSERT_EQ(array->cards.size(), 1u);
        EXPECT_STREQ(array->serialNumber, "L001M0301");
        EXPECT_STREQ(array->cards[0].serialNumber, "L001S0302");
        for (const trv::InputDescriptor& in : array->inputs) {
            // LVDS inputs carry no audio source (-1), and each input is named with the standard
            // name of its type.
            EXPECT_EQ(in.audioSource, -1) << in.name;
            EXPECT_STREQ(in.name, trv::InputTypeName(in.inputType));
        }

        const int h = hdmi->index;
        // With three devices, device index 3 gives -1; an input index equal to InputCount gives
        // -2, and that failed call also clears the earlier selection, leaving no device and no
        // input.
        EXPECT_EQ(core.SelectInput(3, 0), -1);
        EXPECT_EQ(core.SelectedDevice(), nullptr);
        EXPECT_EQ(core.SelectInput(h, 0), 0);
        EXPECT_EQ(core.SelectedDevice(), hdmi);
        EXPECT_EQ(core.SelectInput(h, hdmi->InputCount()), -2);
        EXPECT_EQ(core.SelectedDevice(), nullptr);
        EXPECT_EQ(core.SelectedInput(), nullptr);
        uint8_t a, b, c;
        // With nothing selected, the FPGA version reads as 255 in each part.
        core.GetFpgaVersion(a, b, c);
        EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{255, 255, 255}));
    }
    trv::SetConsoleStatus(nullptr);
}

TEST_F(TRVCoreTest, FourCardArrayAndACardThatNeedsAnUpdate)
{
    // The HDMI card reports an FPGA version that is not the expected one.
    UseBench(R"({ "cards": [
        { "model": "lvds", "serial": "Q001M01", "array": "Q" },
        { "model": "lvds", "serial": "Q001S02", "array": "Q" },
        { "model": "lvds", "serial": "Q001S03", "array": "Q" },
        { "model": "lvds", "serial": "Q001S04", "array": "Q" },
        { "model": "hdmi-dvi", "serial": "K002F0501", "fpgaVersion": 7 } ] })");
    TRVCore core;
    InitEngine(core);
    ASSERT_TRUE(core.EngineReady());
    // The four LVDS cards that share array "Q" form one device, so five cards give two devices;
    // cards lists the three that follow the first, ending with S04.
    ASSERT_EQ(core.GetDeviceCount(), 2);
    const trv::DeviceDescriptor* quad = OfType(core, CARD_TYPE_LVDS_ARRAY4);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->cardCount, 4);
    ASSERT_EQ(quad->cards.size(), 3u);
    EXPECT_STREQ(quad->cards[2].serialNumber, "Q001S04");
    EXPECT_FALSE(quad->firmwareUpdateNeeded);
    const trv::DeviceDescriptor* hdmi = OfType(core, DEVICE_TYPE_HDMI_DVI);
    ASSERT_NE(hdmi, nullptr);
    EXPECT_STREQ(hdmi->serialNumber, "K002F0501");
    // The bench's fpgaVersion of 7 is not the version expected, so this device alone is flagged
    // for an update.
    EXPECT_TRUE(hdmi->firmwareUpdateNeeded);
    EXPECT_EQ(hdmi->fpgaVersion, 7);
}

TEST_F(TRVCoreTest, InitFailureReachesTheEndCallbackNotReady)
{
    UseBench("");
    // The fake factory's first call fails with the driver-missing code; init must still reach its
    // end callback, since InitEngine asserts that it does, but with no engine ready and no grab
    // worker.
    trv::dev::fake::Factory failing({{3, "KS00F001"}});
    failing.failAt = 0;
    failing.failCode = ERR_SERVICE_DRIVER_MISSING;
    trv::dev::ScopedDeviceModelFactory scoped(&failing);
    TRVCore core;
    InitEngine(core);
    EXPECT_FALSE(core.EngineReady());
    EXPECT_EQ(core.Grab(), nullptr);
}

TEST_F(TRVCoreTest, AWorkerThatCannotBeMadeEndsTheInitNotReady)
{
    UseBench("");
    // Worker creation fails in turn for each of these names; the hook is reset at the end of each
    // pass so the next engine sees only its own failure.
    for (const char* failing : {"Grab", "Compare", "AudioSaver", "Event Grab"}) {
        SCOPED_TRACE(failing);
        TRVCore::SetWorkerCreationHook([failing](const std::string& worker) {
            if (worker == failing)
                throw std::bad_alloc();
        });
        TRVCore core;
        InitEngine(core);
        EXPECT_FALSE(core.EngineReady());
        EXPECT_EQ(core.Grab(), nullptr) << "the workers made are freed";
        EXPECT_EQ(core.AudioGrab(), nullptr);
        EXPECT_TRUE(prompts_.Prompts().empty()) << "no unexpected-exit dialog";
        TRVCore::SetWorkerCreationHook(nullptr);
    }
}

TEST_F(TRVCoreTest, CardsWhoseInformationCannotBeReadAreLeftOut)
{
    UseBench("");
    // The stand-in cards answer every information with their serial, which
    // does not fit the 4 bytes of a version: each device fails a read.
    trv::dev::fake::Factory cards({{3, "K001F0101"}, {4, "D001F0201"}});
    trv::dev::ScopedDeviceModelFactory scoped(&cards);
    int type = 0;
    // The library's own enumeration shows that both fake devices are present; it is uninitialized
    // before the engine's init starts a session of its own.
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    ASSERT_EQ(TRVAPI_Device_Enum(1, &type), 0) << "the library lists both";
    TRVAPI_Uninitialize();
    TRVCore core;
    InitEngine(core);
    EXPECT_TRUE(core.EngineReady());
    // Neither device's information can be read, so both are left out and selecting device 0 fails
    // with -1.
    EXPECT_EQ(core.GetDeviceCount(), 0);
    EXPECT_EQ(core.SelectInput(0, 0), -1);
}

TEST_F(TRVCoreTest, DestroyDuringInitReturnsWithoutTheEndCallback)
{
    UseBench("");
    bool ended = false;
    {
        TRVCore core;
        // Destroying the engine right after StartInit must return, and the end callback must not
        // run.
        core.StartInit([&] { ended = true; });
    }
    EXPECT_FALSE(ended);
}

TEST_F(TRVCoreTest, SnapshotListHoldsAtMost51EvenWhenTwoWorkersRace)
{
    UseBench("");
    TRVCore core;
    std::vector<std::unique_ptr<trv::SnapshotDescriptor>> taken;
    // The first 50 snapshots take indexes 0 to 49 in order.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(core.AddSnapshot(core.NewSnapshot()), i);
    // Two workers both get a record while 50 are held; only one fits.
    auto first = core.NewSnapshot();
    auto second = core.NewSnapshot();
    ASSERT_TRUE(first && second);
    first->name = "A";
    EXPECT_EQ(core.AddSnapshot(std::move(first)), 50);
    EXPECT_EQ(core.AddSnapshot(std::move(second)), -1);
    EXPECT_EQ(core.GetSnapshotCount(), 51);
    // The list is capped at 51: once it is full, NewSnapshot returns null.
    EXPECT_EQ(core.NewSnapshot(), nullptr);
    EXPECT_EQ(core.GetSnapshot(51), nullptr);
    EXPECT_EQ(core.GetSnapshot(-1), nullptr);
    // Index 51 is out of range, so nothing is deleted; deleting index 0 shifts "A" down from 50 to
    // 49 and frees a slot.
    core.DeleteSnapshot(51);
    core.DeleteSnapshot(0);
    EXPECT_EQ(core.GetSnapshotCount(), 50);
    EXPECT_EQ(core.GetSnapshot(49)->name, "A");
    EXPECT_NE(core.NewSnapshot(), nullptr);
}

TEST_F(TRVCoreTest, ClearingEventsWhileTheyArriveNeverListsABlockTwice)
{
    UseBench("");
    TRVCore core;
    std::atomic<bool> done{false};
    // The producer appends 20000 events stamped 1 to 20000 while the main thread keeps clearing
    // the list, so each append races with a clear.
    std::thread producer([&] {
        for (uint64_t t = 1; t <= 20000; ++t) {
            trv::LinkEventRecord e;
            e.timestamp = t;
            core.AppendEvent(e);
        }
        done = true;
    });
    while (!done)
        core.ClearEvents();
    producer.join();
    std::set<uint64_t> seen;
    for (int i = 0; i < core.GetEventCount(); ++i)
        EXPECT_TRUE(seen.insert(core.GetEvent(i).timestamp).second) << "event " << i << " listed twice";
    // Reading at the count, one past the end, gives a default record with timestamp 0.
    EXPECT_EQ(core.GetEvent(core.GetEventCount()), trv::LinkEventRecord{});
    EXPECT_EQ(core.GetEvent(core.GetEventCount()).timestamp, 0u);
}

TEST_F(TRVCoreTest, ApplicationMessagesReachTheFirstMatchingHandler)
{
    UseBench("");
    std::vector<std::string> calls;
    {
        TRVCore core;
        int data = 0;
        // Two handlers share message 0x8001, and the first sets handled, so the second is never
        // called.
        core.RegisterMessageHandler(
            0x8001,
            [&](void* d, const trv::AppMessage& m, bool& handled) {
                EXPECT_EQ(d, &data);
                calls.push_back("first " + std::to_string(m.wParam) + " " + std::to_string(m.lParam));
                handled = true;
            },
            &data);
        core.RegisterMessageHandler(
            0x8001, [&](void*, const trv::AppMessage&, bool&) { calls.push_back("second"); }, nullptr);
        // A posted message is queued on the test's GUI dispatcher, and only processPending
        // delivers it.
        core.PostAppMessage(0x8001, 0x1002, -20);
        EXPECT_TRUE(calls.empty());  // posted, not sent
        gui_.processPending();
        bool handled = true;
        // 0x8002 has no handler, so handled is turned false.
        core.ApplicationMessage(trv::AppMessage{0x8002, 0, 0}, handled);
        EXPECT_FALSE(handled);
        // This post is queued while the engine exists, but it is served only after the engine is
        // destroyed, so it reaches no handler.
        core.PostAppMessage(0x8001, 1, 1);
    }
    // The engine is gone before the second message is served.
    gui_.processPending();
    // Only the first post is delivered, to the first handler alone: wParam 0x1002 prints as 4098
    // and lParam as -20.
    EXPECT_EQ(calls, std::vector<std::string>{"first 4098 -20"});
}

}  // namespace
