// The API cards, their sources and the video property groups through the
// exported API, on the default bench of model cards.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <numeric>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "device/connection/Connection_TRV.h"
#include "device/connection/PropertyIds.h"
#include "device/hardware/Hardware_TRV.h"
#include "device/physical/PhysicalDevice_TRV.h"
#include "device/system/SystemManager.h"
#include "sim/timing/SignalFromMode.h"
#include "sim/video/FrameCrc.h"
#include "tests/device/cards/CardTestSupport.h"
#include "tests/device/devbench/PrivateNamespace.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

namespace {

constexpr int kLvds = 2, kHdmiDvi = 3, kDisplayPort = 4;

class DefaultBench : public cardtest::BenchFixture {
protected:
    void SetUp() override
    {
        cardtest::BenchFixture::SetUp();
        devbench::UsePrivateIpcNamespace();
    }
    void Start()
    {
        UseBench("");
        ASSERT_EQ(TRVAPI_Initialize(), 0);
        int type = 0;
        for (int card = 0; TRVAPI_Device_Enum(card, &type) == 0; ++card)
            cards_[type] = card;
    }
    void TearDown() override
    {
        TRVAPI_Uninitialize();
        cardtest::BenchFixture::TearDown();
    }
    void* Open(int type, int input, int source, int expected = 1)
    {
        void* handle = nullptr;
        EXPECT_EQ(TRVAPI_Device_GetSourceHandle(cards_.at(type), input, source, &handle), expected);
        return handle;
    }
    static int Get(void* handle, int id)
    {
        int value = -12345;
        EXPECT_EQ(TRVAPI_Property_Get(handle, id, 4, &value), 0) << id;
        return value;
    }

    std::map<int, int> cards_;  // API card index by card type
};

bool IsValidEdidBase(const std::array<uint8_t, 128>& block)
{
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    return std::memcmp(block.data(), header, 8) == 0 && std::accumulate(block.begin(), block.end(), 0) % 256 == 0;
}

}  // namespace

TEST_F(DefaultBench, EnumeratesThreeApiCardsWithTheirInputsAndSources)
{
    Start();
    ASSERT_EQ(cards_.size(), 3u);
    EXPECT_TRUE(cards_.count(CARD_TYPE_LVDS_ARRAY2));
    const std::map<int, std::vector<int>> inputs = {
        {CARD_TYPE_LVDS_ARRAY2, {INPUT_TYPE_QLVDS, INPUT_TYPE_D2LVDS, INPUT_TYPE_DLVDS, INPUT_TYPE_SLVDS}},
        {kHdmiDvi, {INPUT_TYPE_HDMI, INPUT_TYPE_DVI}},
        {kDisplayPort, {INPUT_TYPE_DP}}};
    for (const auto& [type, expected] : inputs) {
        std::vector<int> found;
        int value = 0;
        for (int input = 0; TRVAPI_Device_EnumInputs(cards_[type], input, &value) == 0; ++input) {
            found.push_back(value);
            int sources = 0;
            while (TRVAPI_Device_EnumSources(cards_[type], input, sources, &value) == 0)
                ++sources;
            EXPECT_EQ(sources, type == CARD_TYPE_LVDS_ARRAY2 ? 2 : 3);
        }
        EXPECT_EQ(found, expected);
    }
    int count = 0;
    ASSERT_EQ(TRVAPI_Device_GetCardCount(cards_[CARD_TYPE_LVDS_ARRAY2], &count), 0);
    EXPECT_EQ(count, 2);
}

TEST_F(DefaultBench, SourcesCountOpensAndASecondInputConflicts)
{
    Start();
    void* video = Open(kHdmiDvi, 0, 0, 1);
    void* again = Open(kHdmiDvi, 0, 0, 2);
    Open(kHdmiDvi, 1, 0, ERR_INPUT_CONFLICT);
    void* events = Open(kHdmiDvi, 0, 2, 1);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&again), 1);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&video), 0);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&events), 0);
    void* dvi = Open(kHdmiDvi, 1, 0, 1);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&dvi), 0);

    void* wide = Open(CARD_TYPE_LVDS_ARRAY2, 0, 0, 1);
    Open(CARD_TYPE_LVDS_ARRAY2, 2, 1, ERR_INPUT_CONFLICT);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&wide), 0);
}

TEST_F(DefaultBench, ACardHeldByAnotherProcessRefusesTheOpen)
{
    UseBench("");
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        char byte = 0;
        int rc = 1;
        int type = 0;
        if (TRVAPI_Initialize() == 0) {
            for (int card = 0; TRVAPI_Device_Enum(card, &type) == 0; ++card) {
                void* handle = nullptr;
                if (type == kHdmiDvi && TRVAPI_Device_GetSourceHandle(card, 0, 0, &handle) == 1) {
                    rc = 0;
                    break;
                }
            }
        }
        byte = static_cast<char>(rc);
        (void)!write(toParent[1], &byte, 1);
        (void)!read(toChild[0], &byte, 1);
        TRVAPI_Uninitialize();
        _exit(rc);
    }
    char byte = 1;
    ASSERT_EQ(read(toParent[0], &byte, 1), 1);
    ASSERT_EQ(byte, 0) << "the other process opens its card";
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    int type = 0;
    for (int card = 0; TRVAPI_Device_Enum(card, &type) == 0; ++card)
        cards_[type] = card;
    Open(kHdmiDvi, 1, 1, ERR_DEVICE_ALREADY_OPEN);
    void* dp = Open(kDisplayPort, 0, 0, 1);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&dp), 0);
    (void)!write(toChild[1], &byte, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
}

TEST_F(DefaultBench, EdidBlocksReadAndWriteThroughTheInputsEeprom)
{
    Start();
    struct Case {
        int type, input, blocks;
    };
    for (Case c : {Case{kHdmiDvi, 0, 4}, Case{kHdmiDvi, 1, 2}, Case{kDisplayPort, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.input);
        void* video = Open(c.type, c.input, 0);
        EXPECT_EQ(Get(video, PROP_EDID_BLOCK_COUNT), c.blocks);
        std::array<uint8_t, 128> block{};
        EXPECT_EQ(TRVAPI_Property_Get(video, PROP_EDID_BLOCK_0, 0, nullptr), 128);
        EXPECT_EQ(TRVAPI_Property_Get(video, PROP_EDID_BLOCK_0, 127, block.data()), ERR_INVALID_PARAMETER);
        ASSERT_EQ(TRVAPI_Property_Get(video, PROP_EDID_BLOCK_0, 128, block.data()), 0);
        EXPECT_TRUE(IsValidEdidBase(block));

        std::array<uint8_t, 128> written;
        for (std::size_t i = 0; i < written.size(); ++i)
            written[i] = static_cast<uint8_t>(i * 7 + c.input);
        ASSERT_EQ(TRVAPI_Property_Set(video, PROP_EDID_BLOCK_1, 128, written.data()), 0);
        std::array<uint8_t, 128> back{};
        ASSERT_EQ(TRVAPI_Property_Get(video, PROP_EDID_BLOCK_1, 128, back.data()), 0);
        EXPECT_EQ(back, written);
        const int beyond = c.blocks == 2 ? ERR_UNSUPPORTED_EDID_BLOCK : 0;
        EXPECT_EQ(TRVAPI_Property_Get(video, PROP_EDID_BLOCK_2, 128, back.data()), beyond);
        EXPECT_EQ(TRVAPI_Property_Set(video, PROP_EDID_BLOCK_3, 128, written.data()), beyond);
        // The bus and path are given back: the next read still works.
        EXPECT_EQ(TRVAPI_Property_Get(video, PROP_EDID_BLOCK_0, 128, block.data()), 0);
        EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&video), 0);
    }
}

TEST_F(DefaultBench, VideoGroupsReachTheCardsRegisters)
{
    Start();
    void* video = Open(kHdmiDvi, 0, 0);
    ASSERT_EQ(TRVAPI_Property_Update(video, PROP_GROUP_TIMING), 0);
    EXPECT_EQ(Get(video, PROP_TIMING_HACTIVE), 1920);
    EXPECT_EQ(Get(video, PROP_TIMING_VACTIVE), 1080);
    EXPECT_EQ(Get(video, PROP_TIMING_HTOTAL), 2200);
    EXPECT_EQ(Get(video, PROP_SIGNAL_PRESENT), 1);

    ASSERT_EQ(TRVAPI_Property_Update(video, PROP_GROUP_LINK_STATUS), 0);
    EXPECT_EQ(Get(video, PROP_LINK_WIDTH), 1920);
    EXPECT_EQ(Get(video, PROP_LINK_HEIGHT), 1080);
    EXPECT_EQ(Get(video, PROP_LINK_FRAME_RATE), 600);
    EXPECT_EQ(Get(video, PROP_LINK_PIXEL_CLOCK), 148500);
    EXPECT_EQ(Get(video, PROP_LINK_BITS_PER_COLOR), 8);
    EXPECT_EQ(Get(video, PROP_LINK_VIDEO_VALID), 1);

    uint8_t avi[17] = {};
    ASSERT_EQ(TRVAPI_Property_Get(video, PROP_INFOFRAME_AVI, sizeof avi, avi), 0);
    EXPECT_EQ(avi[0], 0x82);
    EXPECT_EQ(avi[7], 16);
    uint8_t vendor[32] = {};
    ASSERT_EQ(TRVAPI_Property_Get(video, PROP_INFOFRAME_VENDOR, sizeof vendor, vendor), 0);
    EXPECT_EQ(vendor[0], 0x81);

    EXPECT_EQ(TRVAPI_Capture_Start(video), ERR_BLOCK_SIZE_CHANGED);
    ASSERT_EQ(TRVAPI_Property_Update(video, PROP_GROUP_FORMAT), 0);
    EXPECT_EQ(Get(video, PROP_FRAME_WIDTH), 1920);
    EXPECT_EQ(Get(video, PROP_FRAME_HEIGHT), 1080);
    EXPECT_EQ(Get(video, PROP_BLOCK_SIZE), 3 * 1920 * 1080 + 32);
    const int format = PIXEL_FORMAT_RGB32;
    ASSERT_EQ(TRVAPI_Property_Set(video, PROP_PIXEL_FORMAT, 4, &format), 0);
    ASSERT_EQ(TRVAPI_Property_Commit(video, PROP_GROUP_FORMAT), 0);
    EXPECT_EQ(TRVAPI_Capture_Start(video), ERR_BLOCK_SIZE_CHANGED);
    ASSERT_EQ(TRVAPI_Property_Update(video, PROP_GROUP_FORMAT), 0);
    EXPECT_EQ(Get(video, PROP_BLOCK_SIZE), 4 * 1920 * 1080 + 32);

    ASSERT_EQ(TRVAPI_Property_Update(video, PROP_GROUP_FRAME_CRC), 0);
    // A commit reads the counters of the compare armed before it, then arms again.
    ASSERT_EQ(TRVAPI_Property_Set(video, PROP_CRC_ARM, 0, nullptr), 0);
    ASSERT_EQ(TRVAPI_Property_Commit(video, PROP_GROUP_CRC), 0);
    EXPECT_GT(Get(video, PROP_CRC_FRAME_COUNT), -1);
    int timer = 0;
    EXPECT_EQ(TRVAPI_Property_Get(video, PROP_TIMER, 4, &timer), 0);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&video), 0);

    void* wide = Open(CARD_TYPE_LVDS_ARRAY2, 0, 0);
    ASSERT_EQ(TRVAPI_Property_Update(wide, PROP_GROUP_TIMING), 0);
    EXPECT_EQ(Get(wide, PROP_TIMING_HACTIVE) % 2, 0);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&wide), 0);
}

TEST_F(DefaultBench, RegisterDumpHasOneSectionPerCardWithinTheBuffer)
{
    UseBench("");
    SystemManager manager(DefaultDeviceModelFactory());
    int array = -1;
    for (int i = 0; i < manager.GetVirtualDeviceCount(); ++i)
        if (manager.GetVirtualDevice(i)->Type() == CARD_TYPE_LVDS_ARRAY2)
            array = i;
    ASSERT_GE(array, 0);
    void* handle = nullptr;
    ASSERT_EQ(manager.OpenSource(array, 0, 0, &handle), 1);
    auto* connection = dynamic_cast<Connection_TRV*>(static_cast<ApiSource*>(handle)->Connection());
    ASSERT_NE(connection, nullptr);
    std::vector<char> text(8192, 'x');
    connection->DumpRegisters(1, 0xFFFFFFFFu, text.data(), static_cast<int>(text.size()));
    const std::string dump(text.data());
    const std::size_t first = dump.find("Device=L001M0301 (");
    const std::size_t second = dump.find("Device=L001S0302 (");
    EXPECT_EQ(first, 0u) << dump.substr(0, 200);
    EXPECT_NE(second, std::string::npos);
    EXPECT_GT(second, first);
    EXPECT_GT(second - first, 30u) << "the master's registers come before the slave's header";
    for (int size : {1, 20, 100, 1000}) {
        std::fill(text.begin(), text.end(), 'x');
        connection->DumpRegisters(1, 0xFFFFFFFFu, text.data(), size);
        EXPECT_LT(std::strlen(text.data()), static_cast<std::size_t>(size));
        EXPECT_EQ(text[static_cast<std::size_t>(size)], 'x');
    }
    EXPECT_EQ(manager.ReleaseSource(&handle), 0);
}

TEST_F(DefaultBench, CropThatStopsFittingIsSwitchedOffByTheCardsPoll)
{
    UseBench("");
    SystemManager manager(DefaultDeviceModelFactory());
    int ksto = -1;
    for (int i = 0; i < manager.GetVirtualDeviceCount(); ++i)
        if (manager.GetVirtualDevice(i)->Type() == kHdmiDvi)
            ksto = i;
    ASSERT_GE(ksto, 0);
    void* handle = nullptr;
    ASSERT_EQ(manager.OpenSource(ksto, 0, 0, &handle), 1);
    SourceConnection* connection = static_cast<ApiSource*>(handle)->Connection();
    const int crop[][2] = {{PROP_CROP_WIDTH, 1280},
                           {PROP_CROP_HEIGHT, 720},
                           {PROP_CROP_LEFT, 100},
                           {PROP_CROP_TOP, 50},
                           {PROP_CROP_ENABLE, 1}};
    for (const auto& [id, value] : crop)
        ASSERT_EQ(connection->SetProperty(id, 4, &value), 0) << id;
    ASSERT_EQ(connection->CommitGroup(PROP_GROUP_FORMAT), 0);
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_FORMAT), 0);
    int value = 0;
    ASSERT_EQ(connection->GetProperty(PROP_FRAME_WIDTH, 4, &value), 0);
    EXPECT_EQ(value, 1280);

    // The source drops to a smaller mode; the card's timing poll notices.
    auto* card = dynamic_cast<PhysicalDevice_TRV*>(manager.GetVirtualDevice(ksto)->GetCard(0));
    ASSERT_NE(card, nullptr);
    sim::SimCard* model = bench_->cardBySerial(card->SerialNumber());
    ASSERT_NE(model, nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(model->lock());
        sim::ApplyVideoMode(*sim::FindVideoMode("1024x768p60"), 1, &model->signal());
    }
    card->Hardware()->PollTiming();
    ASSERT_EQ(connection->GetProperty(PROP_CROP_ENABLE, 4, &value), 0);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(connection->CommitGroup(PROP_GROUP_FORMAT), 0);
    ASSERT_EQ(connection->UpdateGroup(PROP_GROUP_FORMAT), 0);
    ASSERT_EQ(connection->GetProperty(PROP_FRAME_WIDTH, 4, &value), 0);
    EXPECT_EQ(value, 1024);
    EXPECT_EQ(manager.ReleaseSource(&handle), 0);
}

TEST_F(DefaultBench, FrameCrcsAndCompareCountersComeFromTheSource)
{
    UseBench(R"({"cards": [{"model": "hdmi-dvi", "serial": "K001F0101", "crcCompare": true,
                            "inputs": {"hdmi": {"mode": "1280x720p60"}}}]})");
    ASSERT_EQ(TRVAPI_Initialize(), 0);
    void* video = nullptr;
    ASSERT_EQ(TRVAPI_Device_GetSourceHandle(0, 0, 0, &video), 1);
    sim::LinkSource source;
    source.mode = *sim::FindVideoMode("1280x720p60");
    const std::array<uint32_t, 3> crc = sim::FrameCrcOf(source, 0);

    ASSERT_EQ(TRVAPI_Property_Update(video, PROP_GROUP_FRAME_CRC), 0);
    EXPECT_EQ(static_cast<uint32_t>(Get(video, PROP_FRAME_CRC_R)), crc[0]);
    EXPECT_EQ(static_cast<uint32_t>(Get(video, PROP_FRAME_CRC_B)), crc[2]);

    // Targets matching R only: G, B and total count every compared frame.
    const int targetR = static_cast<int>(crc[0]);
    ASSERT_EQ(TRVAPI_Property_Set(video, PROP_CRC_TARGET_R, 4, &targetR), 0);
    ASSERT_EQ(TRVAPI_Property_Set(video, PROP_CRC_ARM, 0, nullptr), 0);
    ASSERT_EQ(TRVAPI_Property_Commit(video, PROP_GROUP_CRC), 0);
    trv::SleepMs(200);
    ASSERT_EQ(TRVAPI_Property_Update(video, PROP_GROUP_CRC), 0);
    const int frames = Get(video, PROP_CRC_FRAME_COUNT);
    EXPECT_GE(frames, 10);
    EXPECT_EQ(Get(video, PROP_CRC_ERRORS_R), 0);
    EXPECT_EQ(Get(video, PROP_CRC_ERRORS_G), frames);
    EXPECT_EQ(Get(video, PROP_CRC_ERRORS_TOTAL), frames);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&video), 0);
}
