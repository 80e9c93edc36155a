// The exported API over the real API cards, inputs and sources, standing on
// plain cards: enumeration, open counts, input conflicts and a card held
// elsewhere.
#include "device/connection/testing/FakeCaptureCard.h"

#include "device/api/DefaultDeviceModelFactory.h"
#include "device/api/ScopedDeviceModelFactory.h"
#include "device/virtual/VirtualDevice_TRV04.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace trv::dev {

namespace {

struct CardConfig {
    int deviceType;
    std::string serial;  // fifth character: role letter
    int openError = 0;
};

class Found final : public FoundDevice {
public:
    explicit Found(std::size_t index, int type) : index(index), type_(type) {}
    int DeviceType() const override { return type_; }
    std::size_t index;

private:
    int type_;
};

class Enumerator final : public DeviceEnumerator {
public:
    std::vector<std::unique_ptr<Found>> devices;
};

class Factory final : public DeviceModelFactory {
public:
    explicit Factory(std::vector<CardConfig> cards) : cards_(std::move(cards)) {}
    std::unique_ptr<DeviceEnumerator> CreateEnumerator(int index, const FoundCallback& onFound) override
    {
        if (index > 0)
            return nullptr;
        auto enumerator = std::make_unique<Enumerator>();
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            enumerator->devices.push_back(std::make_unique<Found>(i, cards_[i].deviceType));
            onFound(*enumerator->devices.back());
        }
        return enumerator;
    }
    std::unique_ptr<CardDevice> CreatePhysicalDevice(FoundDevice& device) override
    {
        const CardConfig& spec = cards_[static_cast<Found&>(device).index];
        auto card = std::make_unique<fakecard::Card>(spec.serial, spec.deviceType);
        card->openError = spec.openError;
        return card;
    }
    std::unique_ptr<ApiCard> CreateVirtualDevice(int deviceType, CardRole role) override
    {
        return DefaultDeviceModelFactory().CreateVirtualDevice(deviceType, role);
    }

private:
    std::vector<CardConfig> cards_;
};

class ApiOverVirtualDevices : public ::testing::Test {
protected:
    void Build(std::vector<CardConfig> cards)
    {
        factory_ = std::make_unique<Factory>(std::move(cards));
        scoped_ = std::make_unique<ScopedDeviceModelFactory>(factory_.get());
        ASSERT_EQ(TRVAPI_Initialize(), 0);
    }
    void TearDown() override
    {
        TRVAPI_Uninitialize();
        scoped_.reset();
    }

    std::unique_ptr<Factory> factory_;
    std::unique_ptr<ScopedDeviceModelFactory> scoped_;
};

const std::vector<CardConfig> kBench = {
    {3, "KS00F001"},  // HDMI/DVI
    {4, "DP00F002"},  // DisplayPort
    {2, "LV00M003"},
    {2, "LV00S004"},  // LVDS array of two
};

}  // namespace

TEST_F(ApiOverVirtualDevices, EnumeratesTheCardsInputsAndSources)
{
    Build(kBench);
    std::vector<int> types;
    int type = 0;
    for (int card = 0; TRVAPI_Device_Enum(card, &type) == 0; ++card)
        types.push_back(type);
    ASSERT_EQ(types, (std::vector<int>{CARD_TYPE_LVDS_ARRAY2, 3, 4}));

    const std::vector<std::vector<int>> inputs = {
        {INPUT_TYPE_QLVDS, INPUT_TYPE_D2LVDS, INPUT_TYPE_DLVDS, INPUT_TYPE_SLVDS},
        {INPUT_TYPE_HDMI, INPUT_TYPE_DVI},
        {INPUT_TYPE_DP}};
    for (int card = 0; card < 3; ++card) {
        std::vector<int> found;
        for (int input = 0; TRVAPI_Device_EnumInputs(card, input, &type) == 0; ++input) {
            found.push_back(type);
            std::vector<int> sources;
            for (int source = 0; TRVAPI_Device_EnumSources(card, input, source, &type) == 0; ++source)
                sources.push_back(type);
            const std::vector<int> lvds = {SOURCE_TYPE_VIDEO, SOURCE_TYPE_EVENT_LOG};
            const std::vector<int> digital = {SOURCE_TYPE_VIDEO, SOURCE_TYPE_AUDIO, SOURCE_TYPE_EVENT_LOG};
            EXPECT_EQ(sources, card == 0 ? lvds : digital);
        }
        EXPECT_EQ(found, inputs[static_cast<std::size_t>(card)]);
    }
    int count = 0;
    ASSERT_EQ(TRVAPI_Device_GetCardCount(0, &count), 0);
    EXPECT_EQ(count, 2);
}

TEST_F(ApiOverVirtualDevices, HandlesCountOpensAndTheSecondInputConflicts)
{
    Build(kBench);
    void* video = nullptr;
    void* again = nullptr;
    void* audio = nullptr;
    void* dvi = nullptr;
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 0, &video), 1);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 0, &again), 2);
    EXPECT_EQ(video, again);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 1, 0, &dvi), ERR_INPUT_CONFLICT);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 1, &audio), 1);

    int timer = 0;
    EXPECT_EQ(TRVAPI_Property_Get(video, 5, sizeof timer, &timer), 0);
    EXPECT_EQ(timer, 0x12345678);
    EXPECT_EQ(TRVAPI_Property_Update(video, 99), ERR_INVALID_PROPERTY_GROUP);
    EXPECT_EQ(TRVAPI_Property_Get(audio, 2000, sizeof timer, &timer), ERR_INVALID_PROPERTY);

    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&again), 1);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&video), 0);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&audio), 0);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 1, 0, &dvi), 1);
    EXPECT_EQ(TRVAPI_Device_ReleaseSourceHandle(&dvi), 0);
}

TEST_F(ApiOverVirtualDevices, CardHeldByAnotherProcessRefusesTheOpen)
{
    Build({{4, "DP00F002", ERR_DEVICE_ALREADY_OPEN}, {2, "LV00M003"}, {2, "LV00S004", ERR_DEVICE_ALREADY_OPEN}});
    void* handle = nullptr;
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(1, 0, 0, &handle), ERR_DEVICE_ALREADY_OPEN);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(0, 0, 1, &handle), ERR_DEVICE_ALREADY_OPEN);
    EXPECT_EQ(TRVAPI_Device_GetSourceHandle(0, 2, 1, &handle), ERR_DEVICE_ALREADY_OPEN);
}

}  // namespace trv::dev
