// The connection base: capture wrappers, the shared timer property, per-card
// and 64-bit transfers, and the register dump.
#include "device/connection/testing/FakeCaptureCard.h"

#include "device/connection/ConnectionFactory.h"
#include "device/connection/Connection_TRV.h"
#include "device/connection/PropertyIds.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace trv::dev {

namespace {

// A connection kind whose capture steps always succeed and count.
class CountingConnection final : public Connection_TRV {
public:
    using Connection_TRV::Connection_TRV;
    int Open() override { return 0; }
    int starts = 0, stops = 0, reads = 0;
    int stopResult = 0;

protected:
    int StartCaptureImpl() override { return ++starts, 0; }
    int StopCaptureImpl() override { return ++stops, stopResult; }
    int GetBlockImpl(int size, void*, int* status, int* frameInfo) override
    {
        ++reads;
        *status = 0x21;
        *frameInfo = 0x3FFFF;
        return size;
    }
};

}  // namespace

TEST(ConnectionBase, CaptureWrappersGuardStartedState)
{
    fakecard::Device device(1);
    CountingConnection c(&device);
    int status = -5, info = -5;
    char block[16];
    EXPECT_EQ(c.GetBlock(16, nullptr, &status, &info), ERR_INVALID_PARAMETER);
    EXPECT_EQ(c.GetBlock(16, block, &status, &info), ERR_CAPTURE_NOT_STARTED);
    EXPECT_EQ(status, -5);
    EXPECT_EQ(info, -5);
    EXPECT_EQ(c.StopCapture(), ERR_CAPTURE_NOT_STARTED);

    EXPECT_EQ(c.StartCapture(), 0);
    EXPECT_EQ(c.StartCapture(), ERR_CAPTURE_ALREADY_STARTED);
    EXPECT_EQ(c.starts, 1);
    EXPECT_EQ(c.GetBlock(16, nullptr, &status, &info), ERR_INVALID_PARAMETER);
    EXPECT_EQ(c.GetBlock(16, block, &status, &info), 16);
    EXPECT_EQ(status, 0x21);
    EXPECT_EQ(info, 0x3FFFF);
    EXPECT_EQ(c.GetBlock(16, block, nullptr, nullptr), 16);

    c.stopResult = ERR_HW_TIMEOUT;
    EXPECT_EQ(c.StopCapture(), ERR_HW_TIMEOUT);
    EXPECT_TRUE(c.Started());
    c.stopResult = 0;
    EXPECT_EQ(c.StopCapture(), 0);
    EXPECT_EQ(c.StartCapture(), 0);
    EXPECT_EQ(c.StopCapture(), 0);
    EXPECT_EQ(c.starts, 2);
}

TEST(ConnectionBase, BaseOperationsAreUnsupported)
{
    fakecard::Device device(1);
    auto c = CreateConnection_TRV04(INPUT_TYPE_DLVDS, SOURCE_TYPE_EVENT_LOG, &device);
    EXPECT_EQ(c->HpdPulse(100), ERR_NOT_SUPPORTED);
    EXPECT_EQ(c->HpdHigh(), ERR_NOT_SUPPORTED);
    EXPECT_EQ(c->HpdLow(), ERR_NOT_SUPPORTED);
    EXPECT_EQ(c->CompareFrame(8, 8, nullptr, nullptr, nullptr), ERR_NOT_SUPPORTED);
    EXPECT_EQ(c->StartCapture(), ERR_NOT_SUPPORTED);
}

TEST(ConnectionBase, TimerReadsCardZero)
{
    fakecard::Device device(2);
    device.cards[1]->timer = 1;
    CountingConnection c(&device);
    uint8_t buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(c.GetProperty(PROP_TIMER, 0, nullptr), 4);
    EXPECT_EQ(c.GetProperty(PROP_TIMER, 3, buffer), ERR_INVALID_PARAMETER);
    EXPECT_EQ(c.GetProperty(PROP_TIMER, 8, buffer), 0);
    const uint8_t expected[8] = {0x78, 0x56, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(buffer, expected, 8), 0);
    EXPECT_EQ(c.SetProperty(PROP_TIMER, 4, nullptr), ERR_READ_ONLY);
    EXPECT_EQ(c.GetProperty(2000, 4, buffer), ERR_INVALID_PROPERTY);
    EXPECT_EQ(c.UpdateGroup(99), ERR_INVALID_PROPERTY_GROUP);
}

TEST(ConnectionBase, PerCardArraysMoveOneValuePerCardUpToTheSize)
{
    fakecard::Device device(2);
    device.cards[0]->port.frameCrc = {11, 12, 13};
    device.cards[1]->port.frameCrc = {21, 22, 23};
    auto c = CreateConnection_TRV04(INPUT_TYPE_QLVDS, SOURCE_TYPE_VIDEO, &device);
    ASSERT_EQ(c->UpdateGroup(PROP_GROUP_FRAME_CRC), 0);
    int32_t values[3] = {-1, -1, -1};
    EXPECT_EQ(c->GetProperty(PROP_FRAME_CRC_R, 0, nullptr), 4);
    EXPECT_EQ(c->GetProperty(PROP_FRAME_CRC_R, 4, values), 0);
    EXPECT_EQ(values[0], 11);
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(c->GetProperty(PROP_FRAME_CRC_G, 12, values), 0);
    EXPECT_EQ(values[0], 12);
    EXPECT_EQ(values[1], 22);
    EXPECT_EQ(values[2], -1);

    // Targets per card go out to each card at the CRC commit.
    const int32_t targets[2] = {0x111, 0x222};
    EXPECT_EQ(c->SetProperty(PROP_CRC_TARGET_B, 8, targets), 0);
    ASSERT_EQ(c->CommitGroup(PROP_GROUP_CRC), 0);
    EXPECT_EQ(device.cards[0]->port.crcTargets[2], 0x111);
    EXPECT_EQ(device.cards[1]->port.crcTargets[2], 0x222);
}

TEST(ConnectionBase, CompareCountsAreSixtyFourBit)
{
    fakecard::Device device(1);
    auto c = CreateConnection_TRV04(INPUT_TYPE_DP, SOURCE_TYPE_VIDEO, &device);
    uint64_t count = 7;
    EXPECT_EQ(c->GetProperty(PROP_COMPARE_PIXELS_R, 0, nullptr), 8);
    EXPECT_EQ(c->GetProperty(PROP_COMPARE_PIXELS_R, 4, &count), ERR_INVALID_PARAMETER);
    EXPECT_EQ(c->GetProperty(PROP_COMPARE_PIXELS_R, 8, &count), 0);
    EXPECT_EQ(count, 0u);
}

TEST(ConnectionBase, RefusedPixelFormatKeepsThePreviousOne)
{
    fakecard::Device device(1);
    auto c = CreateConnection_TRV04(INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO, &device);
    int bytes = 0;
    EXPECT_EQ(c->GetProperty(PROP_BYTES_PER_PIXEL, 4, &bytes), 0);
    EXPECT_EQ(bytes, 3);
    const int rgb48 = PIXEL_FORMAT_RGB48, seven = 7;
    EXPECT_EQ(c->SetProperty(PROP_PIXEL_FORMAT, 4, &rgb48), 0);
    EXPECT_EQ(c->SetProperty(PROP_PIXEL_FORMAT, 4, &seven), ERR_INVALID_PARAMETER);
    EXPECT_EQ(c->GetProperty(PROP_BYTES_PER_PIXEL, 4, &bytes), 0);
    EXPECT_EQ(bytes, 6);
}

TEST(ConnectionBase, LowSixteenBitsOfMasksAreKept)
{
    fakecard::Device device(1);
    auto c = CreateConnection_TRV04(INPUT_TYPE_DP, SOURCE_TYPE_VIDEO, &device);
    const int mask = 0x7ABCD;
    EXPECT_EQ(c->SetProperty(PROP_CRC_MASK_G, 4, &mask), 0);
    ASSERT_EQ(c->CommitGroup(PROP_GROUP_CRC), 0);
    EXPECT_EQ(device.cards[0]->port.crcMasks[0], 0xFFF0);
    EXPECT_EQ(device.cards[0]->port.crcMasks[1], 0xABCD);
    EXPECT_EQ(device.cards[0]->port.crcArms, 1);
}

TEST(ConnectionBase, RegisterDumpWritesOneSectionPerCardWithinTheBuffer)
{
    fakecard::Device device(2, 1);
    CountingConnection c(&device);
    char text[256];
    std::memset(text, 'x', sizeof text);
    c.DumpRegisters(0, 4, text, sizeof text);
    c.DumpRegisters(2, 4, text, sizeof text);
    EXPECT_EQ(text[0], 'x');

    c.DumpRegisters(1, 4, text, sizeof text);
    EXPECT_STREQ(text,
                 "Device=K0000100 (Fake card)\nblock 4 of K0000100\n"
                 "Device=K0000101 (Fake card)\nblock 4 of K0000101\n");

    for (int size : {1, 10, 30, 50, 70}) {
        SCOPED_TRACE(size);
        std::memset(text, 'x', sizeof text);
        c.DumpRegisters(1, 4, text, size);
        EXPECT_LT(std::strlen(text), static_cast<std::size_t>(size));
        EXPECT_EQ(text[size], 'x');
    }
}

TEST(ConnectionBase, InfoFramesHaveTheirOwnSizes)
{
    fakecard::Device device(1);
    auto video = CreateConnection_TRV04(INPUT_TYPE_HDMI, SOURCE_TYPE_VIDEO, &device);
    auto audio = CreateConnection_TRV04(INPUT_TYPE_HDMI, SOURCE_TYPE_AUDIO, &device);
    struct Frame {
        Connection_TRV* c;
        int id;
        int size;
        int selector;
    };
    const Frame frames[] = {{video.get(), 8001, 17, 130}, {video.get(), 8002, 29, 131}, {video.get(), 8004, 14, 133},
                            {video.get(), 8005, 32, 134}, {audio.get(), 8003, 14, 132}, {audio.get(), 8007, 5, 241}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.id);
        uint8_t buffer[40];
        std::memset(buffer, 0, sizeof buffer);
        EXPECT_EQ(f.c->GetProperty(f.id, 0, nullptr), f.size);
        EXPECT_EQ(f.c->GetProperty(f.id, f.size - 1, buffer), ERR_INVALID_PARAMETER);
        EXPECT_EQ(f.c->GetProperty(f.id, sizeof buffer, buffer), 0);
        EXPECT_EQ(buffer[0], f.selector);
        EXPECT_EQ(buffer[f.size - 1], static_cast<uint8_t>(f.selector + f.size - 1));
        EXPECT_EQ(buffer[f.size], 0);
    }
    device.cards[0]->port.mailboxError = ERR_HW_TIMEOUT;
    uint8_t avi[17];
    EXPECT_EQ(video->GetProperty(8001, 17, avi), ERR_HW_TIMEOUT);
}

}  // namespace trv::dev
