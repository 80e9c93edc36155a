// The video property groups: what update and commit take from and send to
// every card, and the properties that act on the cards at once.
#include "device/connection/testing/FakeCaptureCard.h"

#include "device/connection/ConnectionFactory.h"
#include "device/connection/Connection_TRV04_Video.h"
#include "device/connection/PropertyIds.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace trv::dev {

namespace {

int Get(Connection_TRV& c, int id)
{
    int value = -12345;
    EXPECT_EQ(c.GetProperty(id, 4, &value), 0) << id;
    return value;
}

void Set(Connection_TRV& c, int id, int value)
{
    EXPECT_EQ(c.SetProperty(id, 4, &value), 0) << id;
}

VideoTiming Timing(int hactive, int vactive)
{
    VideoTiming t;
    t.pixelClock = 74250000;
    t.hSyncWidth = 44;
    t.hFrontPorch = 88;
    t.hBackPorch = 148;
    t.hActive = hactive;
    t.hTotal = hactive + 280;
    t.vSyncWidth = 5;
    t.vActive = vactive;
    t.vTotal = vactive + 45;
    t.frameRate = 60000;
    t.hSyncPositive = 1;
    return t;
}

struct VideoFixture : ::testing::Test {
    void Make(int input, int cards)
    {
        connection.reset();
        device = std::make_unique<fakecard::Device>(cards);
        connection = std::make_unique<Connection_TRV04_Video>(device.get(), input);
        ASSERT_EQ(connection->Open(), 0);
    }
    fakecard::FakeVideoPort& Port(int card) { return device->cards[static_cast<std::size_t>(card)]->port; }

    std::unique_ptr<fakecard::Device> device;
    std::unique_ptr<Connection_TRV04_Video> connection;
};

using VideoGroups = VideoFixture;

}  // namespace

TEST_F(VideoGroups, TimingAddsUpHorizontalValuesOverTheCards)
{
    Make(INPUT_TYPE_QLVDS, 2);
    Port(0).timing = Timing(960, 1080);
    Port(1).timing = Timing(999, 1);  // measured, but card 0's values are kept
    for (int id = 2000; id <= 2019; ++id) {
        if (id < 2013 || id > 2016) {
            EXPECT_EQ(Get(*connection, id), 0) << id;
        }
    }
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_TIMING), 0);
    EXPECT_EQ(Get(*connection, PROP_TIMING_HACTIVE), 1920);
    EXPECT_EQ(Get(*connection, PROP_TIMING_HTOTAL), 2 * (960 + 280));
    EXPECT_EQ(Get(*connection, PROP_TIMING_PIXEL_CLOCK), 2 * 74250000);
    EXPECT_EQ(Get(*connection, PROP_TIMING_HSYNC_WIDTH), 88);
    EXPECT_EQ(Get(*connection, PROP_TIMING_HBACK_PORCH), 296);
    EXPECT_EQ(Get(*connection, PROP_TIMING_HFRONT_PORCH), 88);
    EXPECT_EQ(Get(*connection, PROP_TIMING_VACTIVE), 1080);
    EXPECT_EQ(Get(*connection, PROP_TIMING_VTOTAL), 1125);
    EXPECT_EQ(Get(*connection, PROP_TIMING_FRAME_RATE), 60000);
    EXPECT_EQ(Get(*connection, PROP_TIMING_HSYNC_POSITIVE), 1);
    EXPECT_EQ(connection->CommitGroup(PROP_GROUP_TIMING), 0);

    Port(1).timingError = ERR_NO_VIDEO_CLOCK;
    EXPECT_EQ(connection->UpdateGroup(PROP_GROUP_TIMING), ERR_NO_VIDEO_CLOCK);
}

TEST_F(VideoGroups, TooSmallPictureIsReportedWithItsMeasuredValues)
{
    Make(INPUT_TYPE_HDMI, 1);
    struct Case {
        int width, lines, result;
    };
    for (Case c : {Case{240, 480, ERR_RESOLUTION_TOO_SMALL}, Case{640, 100, ERR_RESOLUTION_TOO_SMALL},
                   Case{256, 128, 0}, Case{-5, 480, 0}}) {
        Port(0).timing = Timing(c.width, c.lines);
        EXPECT_EQ(connection->UpdateGroup(PROP_GROUP_TIMING), c.result) << c.width << "x" << c.lines;
        EXPECT_EQ(Get(*connection, PROP_TIMING_HACTIVE), c.width);
        EXPECT_EQ(Get(*connection, PROP_TIMING_VACTIVE), c.lines);
    }
}

TEST_F(VideoGroups, FormatCommitSendsFormatAndCropToEveryCardAndMarksTheBlockSize)
{
    Make(INPUT_TYPE_D2LVDS, 2);
    EXPECT_EQ(connection->StartCapture(), ERR_BLOCK_SIZE_CHANGED);
    Port(0).geometry = {1000, 960, 540, 0, 960, 540, 0, 32, 0};
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_FORMAT), 0);
    EXPECT_FALSE(connection->BlockSizeChanged());
    EXPECT_EQ(Get(*connection, PROP_BLOCK_SIZE), 2000);
    EXPECT_EQ(Get(*connection, PROP_FRAME_WIDTH), 1920);
    EXPECT_EQ(Get(*connection, PROP_FRAME_HEIGHT), 540);
    EXPECT_NE(connection->StartCapture(), ERR_BLOCK_SIZE_CHANGED);

    for (int card = 0; card < 2; ++card) {
        // Construction programs the defaults into every card.
        ASSERT_EQ(Port(card).pixelFormats.size(), 1u);
        EXPECT_EQ(Port(card).pixelFormats[0].pixelFormat, PIXEL_FORMAT_RGB24);
        EXPECT_EQ(Port(card).crcMasks, (std::array<uint16_t, 3>{0xFFF0, 0xFFF0, 0xFFF0}));
        Port(card).pixelFormats.clear();
    }
    Set(*connection, PROP_PIXEL_FORMAT, PIXEL_FORMAT_RGB32);
    Set(*connection, PROP_CROP_ENABLE, 1);
    Set(*connection, PROP_CROP_WIDTH, 800);
    Set(*connection, PROP_CROP_HEIGHT, 600);
    Set(*connection, PROP_CROP_LEFT, 16);
    Set(*connection, PROP_CROP_TOP, 8);
    EXPECT_TRUE(Port(0).pixelFormats.empty());
    ASSERT_EQ(connection->CommitGroup(PROP_GROUP_FORMAT), 0);
    EXPECT_TRUE(connection->BlockSizeChanged());
    EXPECT_EQ(connection->StartCapture(), ERR_BLOCK_SIZE_CHANGED);
    for (int card = 0; card < 2; ++card) {
        ASSERT_EQ(Port(card).pixelFormats.size(), 1u);
        EXPECT_EQ(Port(card).pixelFormats[0].pixelFormat, PIXEL_FORMAT_RGB32);
        ASSERT_EQ(Port(card).crops.size(), 1u);
        const auto& [crop, cards] = Port(card).crops[0];
        EXPECT_EQ(cards, 2);
        EXPECT_EQ(crop.cropEnabled, 1);
        EXPECT_EQ(crop.cropWidth, 800);
        EXPECT_EQ(crop.cropHeight, 600);
        EXPECT_EQ(crop.cropLeft, 16);
        EXPECT_EQ(crop.cropTop, 8);
    }
}

TEST_F(VideoGroups, FormatUpdateIsRefusedWhileVideoRuns)
{
    Make(INPUT_TYPE_DP, 1);
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_FORMAT), 0);
    ASSERT_EQ(connection->CommitGroup(PROP_GROUP_FORMAT), 0);
    Port(0).videoActive = true;
    EXPECT_EQ(connection->UpdateGroup(PROP_GROUP_FORMAT), ERR_CAPTURE_ALREADY_STARTED);
    EXPECT_TRUE(connection->BlockSizeChanged());
}

TEST_F(VideoGroups, RefusedCropWindowIsReportedAndKeepsTheBlockSize)
{
    Make(INPUT_TYPE_DP, 1);
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_FORMAT), 0);
    Port(0).setCropError = ERR_CROP_OUT_OF_BOUNDS;
    EXPECT_EQ(connection->CommitGroup(PROP_GROUP_FORMAT), ERR_CROP_OUT_OF_BOUNDS);
    EXPECT_FALSE(connection->BlockSizeChanged());
}

TEST_F(VideoGroups, CropEnableReadsBackAndIsClearedByTheCropReset)
{
    Make(INPUT_TYPE_DVI, 1);
    const int two = 2;
    EXPECT_EQ(connection->SetProperty(PROP_CROP_ENABLE, 4, &two), ERR_INVALID_PARAMETER);
    EXPECT_EQ(Get(*connection, PROP_CROP_ENABLE), 0);
    Set(*connection, PROP_CROP_ENABLE, 1);
    EXPECT_EQ(Get(*connection, PROP_CROP_ENABLE), 1);
    Port(0).FireCropInvalid();
    EXPECT_EQ(Get(*connection, PROP_CROP_ENABLE), 0);

    connection.reset();
    Port(0).FireCropInvalid();  // unregistered with the connection
}

TEST_F(VideoGroups, CropCallbackTakenBeforeTheConnectionWentAwayDoesNothing)
{
    Make(INPUT_TYPE_QLVDS, 2);
    std::function<void()> taken = Port(1).CropCallback();
    ASSERT_TRUE(taken);
    connection.reset();
    taken();
}

TEST_F(VideoGroups, CrcUpdateSumsTheCardsAndStopsAtAnUnlockedOne)
{
    Make(INPUT_TYPE_QLVDS, 2);
    Port(0).counters = {1, 2, 3, 6, 10};
    Port(1).counters = {10, 20, 30, 60, 10};
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_CRC), 0);
    EXPECT_EQ(Get(*connection, PROP_CRC_ERRORS_R), 11);
    EXPECT_EQ(Get(*connection, PROP_CRC_ERRORS_B), 33);
    EXPECT_EQ(Get(*connection, PROP_CRC_ERRORS_TOTAL), 66);
    EXPECT_EQ(Get(*connection, PROP_CRC_FRAME_COUNT), 20);

    Port(1).locked = false;
    EXPECT_EQ(connection->UpdateGroup(PROP_GROUP_CRC), ERR_NO_SIGNAL);
    EXPECT_EQ(Get(*connection, PROP_CRC_ERRORS_R), 1);
    EXPECT_EQ(connection->UpdateGroup(PROP_GROUP_FRAME_CRC), ERR_NO_SIGNAL);
    EXPECT_EQ(connection->UpdateGroup(PROP_GROUP_LINK_STATUS), ERR_NO_SIGNAL);
    EXPECT_EQ(Get(*connection, PROP_SIGNAL_PRESENT), 0);
    // A failed update of a commit does not arm.
    EXPECT_EQ(connection->CommitGroup(PROP_GROUP_CRC), ERR_NO_SIGNAL);
    EXPECT_EQ(Port(0).crcArms, 0);

    Port(1).locked = true;
    Port(1).countersError = ERR_HW_TIMEOUT;
    EXPECT_EQ(connection->UpdateGroup(PROP_GROUP_CRC), ERR_HW_TIMEOUT);
    EXPECT_EQ(Get(*connection, PROP_CRC_ERRORS_G), 2);
}

TEST_F(VideoGroups, CrcArmAndEnableActOnEveryCardAtOnce)
{
    Make(INPUT_TYPE_Q2LVDS, 4);
    EXPECT_EQ(connection->SetProperty(PROP_CRC_ARM, 0, nullptr), 0);
    Set(*connection, PROP_CRC_ENABLE, 1);
    for (int card = 0; card < 4; ++card) {
        EXPECT_EQ(Port(card).crcArms, 1);
        EXPECT_EQ(Port(card).crcEnabled, 1);
    }
}

TEST_F(VideoGroups, LinkStatusComesFromCardZeroWithWidthAndClockOverTheCards)
{
    Make(INPUT_TYPE_D2LVDS, 2);
    Port(0).link = {1, 1, 600, 2, 10, 0, 74250, 960, 1080, 1, 3};
    Port(1).link = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_LINK_STATUS), 0);
    EXPECT_EQ(Get(*connection, PROP_LINK_PIXEL_CLOCK), 148500);
    EXPECT_EQ(Get(*connection, PROP_LINK_WIDTH), 1920);
    EXPECT_EQ(Get(*connection, PROP_LINK_HEIGHT), 1080);
    EXPECT_EQ(Get(*connection, PROP_LINK_FRAME_RATE), 600);
    EXPECT_EQ(Get(*connection, PROP_LINK_COLOR_FORMAT), 2);
    EXPECT_EQ(Get(*connection, PROP_LINK_3D_FORMAT), 3);
    EXPECT_EQ(Get(*connection, PROP_LINK_INTERLACED), 1);
    // LVDS reports the depth of its bit map instead of the link's.
    EXPECT_EQ(Get(*connection, PROP_LINK_BITS_PER_COLOR), 10);

    Make(INPUT_TYPE_HDMI, 1);
    Port(0).link = {0, 1, 600, 0, 12, 1, 148500, 1920, 1080, 1, 0};
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_LINK_STATUS), 0);
    EXPECT_EQ(Get(*connection, PROP_LINK_BITS_PER_COLOR), 12);
    EXPECT_EQ(Get(*connection, PROP_LINK_STATUS_FLAG6), 1);
    EXPECT_EQ(Get(*connection, PROP_LINK_AV_MUTE), 1);
}

TEST_F(VideoGroups, FrameCrcOfEachCardComesFromThatCard)
{
    Make(INPUT_TYPE_Q2LVDS, 4);
    for (int card = 0; card < 4; ++card)
        Port(card).frameCrc = {card * 10 + 1, card * 10 + 2, card * 10 + 3};
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_FRAME_CRC), 0);
    int32_t values[4] = {};
    ASSERT_EQ(connection->GetProperty(PROP_FRAME_CRC_B, 16, values), 0);
    EXPECT_EQ(values[1], 13);
    EXPECT_EQ(values[3], 33);
}

TEST_F(VideoGroups, AtOnceReadsCombineTheCards)
{
    Make(INPUT_TYPE_QLVDS, 2);
    Port(0).syncStatus = 0b00000;
    Port(1).syncStatus = 0b11011;  // bits 0, 1, 3, 4 set
    EXPECT_EQ(Get(*connection, PROP_SYNC_VALID), 0);
    EXPECT_EQ(Get(*connection, PROP_SYNC_STATUS_BIT1_CLEAR), 0);
    EXPECT_EQ(Get(*connection, PROP_SYNC_STATUS_BIT3_CLEAR), 1);
    EXPECT_EQ(Get(*connection, PROP_SYNC_STATUS_BIT4_CLEAR), 1);
    Port(0).syncStatus = 0b11011;
    EXPECT_EQ(Get(*connection, PROP_SYNC_STATUS_BIT3_CLEAR), 0);
    EXPECT_EQ(Get(*connection, PROP_SIGNAL_PRESENT), 1);
    EXPECT_EQ(Get(*connection, PROP_FRAME_MEMORY), 4096);

    int value = 0;
    EXPECT_EQ(connection->GetProperty(PROP_BUFFER_FILL, 4, &value), ERR_CAPTURE_NOT_STARTED);
    Port(0).videoActive = true;
    Port(0).fillLevel = 3;
    Port(0).lastSlot = 7;
    EXPECT_EQ(Get(*connection, PROP_BUFFER_FILL), 3);
    EXPECT_EQ(Get(*connection, PROP_BUFFER_CAPACITY), 7);
}

TEST_F(VideoGroups, EdidBlocksMoveThroughTheInputsEeprom)
{
    Make(INPUT_TYPE_DP, 1);
    auto& eeproms = Port(0).eeproms;
    eeproms[INPUT_TYPE_DP] = std::make_unique<fakecard::Eeprom>(2);
    fakecard::Eeprom& eeprom = *eeproms[INPUT_TYPE_DP];

    EXPECT_EQ(Get(*connection, PROP_EDID_BLOCK_COUNT), 2);
    std::array<uint8_t, 128> block{};
    EXPECT_EQ(connection->GetProperty(PROP_EDID_BLOCK_1, 0, nullptr), 128);
    EXPECT_EQ(connection->GetProperty(PROP_EDID_BLOCK_1, 127, block.data()), ERR_INVALID_PARAMETER);
    ASSERT_EQ(connection->GetProperty(PROP_EDID_BLOCK_1, 128, block.data()), 0);
    EXPECT_EQ(block, eeprom.blocks[1]);
    EXPECT_TRUE(eeprom.transferSawPath);

    block.fill(0x5A);
    ASSERT_EQ(connection->SetProperty(PROP_EDID_BLOCK_0, 128, block.data()), 0);
    EXPECT_EQ(eeprom.blocks[0], block);

    EXPECT_EQ(connection->GetProperty(PROP_EDID_BLOCK_2, 128, block.data()), ERR_UNSUPPORTED_EDID_BLOCK);
    EXPECT_EQ(connection->SetProperty(PROP_EDID_BLOCK_3, 128, block.data()), ERR_UNSUPPORTED_EDID_BLOCK);
    EXPECT_EQ(eeprom.busHeld, 0);
    EXPECT_FALSE(eeprom.hostPath);
}

TEST_F(VideoGroups, MissingEepromIsAnAccessViolationThatTouchesNothing)
{
    Make(INPUT_TYPE_HDMI, 1);
    Port(0).eeproms[INPUT_TYPE_DVI] = std::make_unique<fakecard::Eeprom>(4);
    uint8_t block[128];
    EXPECT_EQ(connection->GetProperty(PROP_EDID_BLOCK_0, 128, block), ERR_ACCESS_VIOLATION);
    int count = 0;
    EXPECT_EQ(connection->GetProperty(PROP_EDID_BLOCK_COUNT, 4, &count), ERR_ACCESS_VIOLATION);
    EXPECT_EQ(Port(0).eeproms[INPUT_TYPE_DVI]->busHeld, 0);
}

TEST_F(VideoGroups, CompareSettingsApplyAtCommitAndStatisticsAtUpdate)
{
    Make(INPUT_TYPE_HDMI, 1);
    constexpr int kWidth = 8, kHeight = 2;
    alignas(8) uint8_t a[kWidth * kHeight * 3] = {};
    alignas(8) uint8_t b[kWidth * kHeight * 3] = {};
    alignas(8) uint8_t diff[kWidth * kHeight * 3];
    b[0] = 0x80;  // R of pixel 0
    b[4] = 0x01;  // G of pixel 1, only in its lowest bit

    ASSERT_EQ(connection->CompareFrame(kWidth, kHeight, a, b, diff), 0);
    uint64_t pixels = 99;
    ASSERT_EQ(connection->GetProperty(PROP_COMPARE_PIXELS_R, 8, &pixels), 0);
    EXPECT_EQ(pixels, 0u);  // readable only after an update
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_COMPARE), 0);
    ASSERT_EQ(connection->GetProperty(PROP_COMPARE_PIXELS_R, 8, &pixels), 0);
    EXPECT_EQ(pixels, 1u);
    ASSERT_EQ(connection->GetProperty(PROP_COMPARE_PIXELS_TOTAL, 8, &pixels), 0);
    EXPECT_EQ(pixels, 16u);
    EXPECT_EQ(Get(*connection, PROP_COMPARE_FRAMES_FAILED), 1);
    EXPECT_EQ(Get(*connection, PROP_COMPARE_FRAMES_G), 1);

    // A G mask without the lowest bit hides that difference once it is committed.
    Set(*connection, PROP_COMPARE_MASK_G, 0xFE00);
    ASSERT_EQ(connection->CompareFrame(kWidth, kHeight, a, b, diff), 0);
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_COMPARE), 0);
    EXPECT_EQ(Get(*connection, PROP_COMPARE_FRAMES_G), 2);
    ASSERT_EQ(connection->CommitGroup(PROP_GROUP_COMPARE), 0);
    ASSERT_EQ(connection->CompareFrame(kWidth, kHeight, a, b, diff), 0);
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_COMPARE), 0);
    EXPECT_EQ(Get(*connection, PROP_COMPARE_FRAMES_G), 2);
    EXPECT_EQ(Get(*connection, PROP_COMPARE_FRAMES_R), 3);
    EXPECT_EQ(Get(*connection, PROP_COMPARE_FRAMES_FAILED), 3);

    EXPECT_EQ(connection->SetProperty(PROP_COMPARE_RESET, 0, nullptr), 0);
    ASSERT_EQ(connection->GetProperty(PROP_COMPARE_PIXELS_R, 8, &pixels), 0);
    EXPECT_EQ(pixels, 0u);
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_COMPARE), 0);
    ASSERT_EQ(connection->GetProperty(PROP_COMPARE_PIXELS_R, 8, &pixels), 0);
    EXPECT_EQ(pixels, 0u);
}

}  // namespace trv::dev
