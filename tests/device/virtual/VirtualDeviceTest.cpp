// API cards of every kind: their inputs and sources, card order, and the
// reference-counted open and close of sources, inputs and cards.
#include "device/connection/testing/FakeCaptureCard.h"

#include "device/core/EException.h"
#include "device/virtual/Input_TRV.h"
#include "device/virtual/Source_TRV.h"
#include "device/virtual/VirtualDevice_TRV04.h"
#include "trvapi32.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kLvds = 2, kHdmiDvi = 3, kDisplayPort = 4;

struct Bench {
    Bench(int deviceType, std::vector<std::string> serials, CardRole role = CARD_ROLE_SINGLE)
    {
        for (const std::string& serial : serials)
            cards.push_back(std::make_unique<fakecard::Card>(serial, deviceType));
        device = CreateVirtualDevice_TRV04(deviceType, role);
        for (auto& card : cards)
            device->AddCard(card.get());
        device->CreateInputs();
    }
    Source_TRV& Source(int input, int source)
    {
        return static_cast<Source_TRV&>(*device->GetInput(input)->GetSource(source));
    }
    Input_TRV& Input(int input) { return static_cast<Input_TRV&>(*device->GetInput(input)); }
    int OpenCards() const
    {
        int open = 0;
        for (auto& card : cards)
            open += card->IsOpen() ? 1 : 0;
        return open;
    }

    std::vector<std::unique_ptr<fakecard::Card>> cards;  // outlive the device
    std::unique_ptr<VirtualDevice_TRV> device;
};

std::vector<int> InputTypes(VirtualDevice_TRV& device)
{
    std::vector<int> types;
    for (int i = 0; i < device.GetInputCount(); ++i)
        types.push_back(device.GetInput(i)->InputType());
    return types;
}

std::vector<std::string> LvdsSerials(int count)
{
    std::vector<std::string> serials = {"LV00M001"};
    for (int i = 1; i < count; ++i)
        serials.push_back("LV00S00" + std::to_string(i + 1));
    return serials;
}

int CodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EException& e) {
        return e.code;
    }
    return 0;
}

}  // namespace

TEST(VirtualDevice, EachKindHasItsTypeAndInputs)
{
    struct Case {
        int deviceType;
        CardRole role;
        int cards;
        int type;
        std::vector<int> inputs;
    };
    const Case cases[] = {
        {kDisplayPort, CARD_ROLE_SINGLE, 1, 4, {INPUT_TYPE_DP}},
        {kHdmiDvi, CARD_ROLE_SINGLE, 1, 3, {INPUT_TYPE_HDMI, INPUT_TYPE_DVI}},
        {kLvds, CARD_ROLE_SINGLE, 1, 2, {INPUT_TYPE_DLVDS, INPUT_TYPE_SLVDS}},
        {kLvds, CARD_ROLE_MASTER, 1, 2, {INPUT_TYPE_DLVDS, INPUT_TYPE_SLVDS}},
        {kLvds,
         CARD_ROLE_MASTER,
         2,
         CARD_TYPE_LVDS_ARRAY2,
         {INPUT_TYPE_QLVDS, INPUT_TYPE_D2LVDS, INPUT_TYPE_DLVDS, INPUT_TYPE_SLVDS}},
        {kLvds, CARD_ROLE_MASTER, 3, 2, {INPUT_TYPE_DLVDS, INPUT_TYPE_SLVDS}},
        {kLvds,
         CARD_ROLE_MASTER,
         4,
         CARD_TYPE_LVDS_ARRAY4,
         {INPUT_TYPE_OLVDS, INPUT_TYPE_Q2LVDS, INPUT_TYPE_DLVDS, INPUT_TYPE_SLVDS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " with " << c.cards << " cards");
        Bench bench(c.deviceType, LvdsSerials(c.cards), c.role);
        EXPECT_EQ(bench.device->Type(), c.type);
        EXPECT_EQ(InputTypes(*bench.device), c.inputs);
        EXPECT_EQ(bench.device->GetCardCount(), c.cards);
        EXPECT_EQ(CodeOf([&] { bench.device->GetInput(static_cast<int>(c.inputs.size())); }), ERR_NO_SUCH_INPUT);
        EXPECT_EQ(CodeOf([&] { bench.device->GetInput(-1); }), ERR_NO_SUCH_INPUT);
        EXPECT_EQ(CodeOf([&] { bench.device->GetCard(c.cards); }), ERR_NO_SUCH_CARD);
        EXPECT_EQ(CodeOf([&] { bench.device->GetCard(-1); }), ERR_NO_SUCH_CARD);
    }
    EXPECT_EQ(CreateVirtualDevice_TRV04(1, CARD_ROLE_SINGLE), nullptr);
}

TEST(VirtualDevice, InputsSpanTheirCardsAndListTheirSources)
{
    struct Case {
        int inputType;
        int cards;
        std::vector<int> sources;
    };
    const std::vector<int> av = {SOURCE_TYPE_VIDEO, SOURCE_TYPE_AUDIO, SOURCE_TYPE_EVENT_LOG};
    const std::vector<int> v = {SOURCE_TYPE_VIDEO, SOURCE_TYPE_EVENT_LOG};
    const std::vector<Case> cases = {{INPUT_TYPE_DVI, 1, av},  {INPUT_TYPE_DLVDS, 1, v},  {INPUT_TYPE_DP, 1, av},
                                     {INPUT_TYPE_HDMI, 1, av}, {INPUT_TYPE_QLVDS, 2, v},  {INPUT_TYPE_OLVDS, 4, v},
                                     {INPUT_TYPE_SLVDS, 1, v}, {INPUT_TYPE_D2LVDS, 2, v}, {INPUT_TYPE_Q2LVDS, 4, v}};
    Bench dp(kDisplayPort, {"DP00F001"});
    Bench ksto(kHdmiDvi, {"KS00F001"});
    Bench two(kLvds, LvdsSerials(2), CARD_ROLE_MASTER);
    Bench four(kLvds, LvdsSerials(4), CARD_ROLE_MASTER);
    int sources = 0;
    for (Bench* bench : {&dp, &ksto, &two, &four}) {
        for (int i = 0; i < bench->device->GetInputCount(); ++i) {
            Input_TRV& input = bench->Input(i);
            // DLVDS and SLVDS come again on the four-card array; count each kind once.
            if (bench == &four && (input.InputType() == INPUT_TYPE_DLVDS || input.InputType() == INPUT_TYPE_SLVDS))
                continue;
            const Case& c = cases[static_cast<std::size_t>(input.InputType())];
            ASSERT_EQ(c.inputType, input.InputType());
            EXPECT_EQ(input.CardCount(), c.cards);
            std::vector<int> types;
            for (int s = 0; s < input.GetSourceCount(); ++s)
                types.push_back(input.GetSource(s)->SourceType());
            EXPECT_EQ(types, c.sources) << input.InputType();
            EXPECT_EQ(CodeOf([&] { input.GetSource(input.GetSourceCount()); }), ERR_NO_SUCH_SOURCE);
            sources += input.GetSourceCount();
        }
    }
    EXPECT_EQ(sources, 21);
}

TEST(VirtualDevice, SlavesFollowTheMasterBySerialWithoutRegardToCase)
{
    for (const char* lastA : {"LV00S00A", "LV00S00a"}) {
        SCOPED_TRACE(lastA);
        Bench bench(kLvds, {"LV00M00Z", "LV00S00B", lastA, "LV00S001"}, CARD_ROLE_MASTER);
        std::vector<std::string> order;
        for (int i = 0; i < bench.device->GetCardCount(); ++i)
            order.push_back(bench.device->GetCard(i)->SerialNumber());
        EXPECT_EQ(order, (std::vector<std::string>{"LV00M00Z", "LV00S001", lastA, "LV00S00B"}));
    }
    // Equal serials keep the order they were added in.
    fakecard::Card master("LV00M000", kLvds), first("LV00S005", kLvds), second("lv00s005", kLvds);
    auto device = CreateVirtualDevice_TRV04(kLvds, CARD_ROLE_MASTER);
    device->AddCard(&master);
    device->AddCard(&first);
    device->AddCard(&second);
    EXPECT_EQ(device->GetCard(1), &first);
    EXPECT_EQ(device->GetCard(2), &second);
}

TEST(VirtualDevice, SourcesOfTheActiveInputShareTheDevice)
{
    Bench bench(kHdmiDvi, {"KS00F001"});
    Source_TRV& hdmiVideo = bench.Source(0, 0);
    Source_TRV& hdmiAudio = bench.Source(0, 1);
    Source_TRV& dviVideo = bench.Source(1, 0);

    EXPECT_EQ(hdmiVideo.Open(), 1);
    EXPECT_NE(hdmiVideo.Connection(), nullptr);
    EXPECT_EQ(dviVideo.Open(), ERR_INPUT_CONFLICT);
    EXPECT_EQ(dviVideo.Connection(), nullptr);
    EXPECT_EQ(bench.Input(1).OpenCount(), 0);
    EXPECT_EQ(hdmiAudio.Open(), 1);
    EXPECT_EQ(hdmiVideo.Open(), 2);
    EXPECT_EQ(bench.Input(0).OpenCount(), 2);
    EXPECT_EQ(bench.device->OpenCount(), 2);
    EXPECT_EQ(bench.cards[0]->opens, 1);

    EXPECT_EQ(hdmiVideo.Close(), 1);
    EXPECT_EQ(hdmiVideo.Close(), 0);
    EXPECT_EQ(hdmiVideo.Connection(), nullptr);
    EXPECT_EQ(hdmiVideo.Close(), 0);
    EXPECT_TRUE(bench.cards[0]->IsOpen());
    EXPECT_EQ(bench.device->ActiveInput(), &bench.Input(0));
    EXPECT_EQ(hdmiAudio.Close(), 0);
    EXPECT_FALSE(bench.cards[0]->IsOpen());
    EXPECT_EQ(bench.device->ActiveInput(), nullptr);

    EXPECT_EQ(dviVideo.Open(), 1);
    EXPECT_EQ(dviVideo.Close(), 0);
}

TEST(VirtualDevice, ActiveInputSetsTheCardsThatCapture)
{
    Bench bench(kLvds, LvdsSerials(2), CARD_ROLE_MASTER);
    ASSERT_EQ(bench.Source(0, 0).Open(), 1);  // QLVDS
    EXPECT_EQ(bench.device->ActiveCardCount(), 2);
    EXPECT_EQ(bench.OpenCards(), 2);
    ASSERT_EQ(bench.Source(0, 0).Close(), 0);
    EXPECT_EQ(bench.OpenCards(), 0);
    ASSERT_EQ(bench.Source(2, 0).Open(), 1);  // DLVDS
    EXPECT_EQ(bench.device->ActiveCardCount(), 1);
    EXPECT_EQ(bench.OpenCards(), 2);  // every card of the device opens
    ASSERT_EQ(bench.Source(2, 0).Close(), 0);
}

TEST(VirtualDevice, FailingCardOpenUndoesEverything)
{
    Bench bench(kLvds, LvdsSerials(4), CARD_ROLE_MASTER);
    bench.cards[1]->openError = ERR_DEVICE_ALREADY_OPEN;
    Source_TRV& wide = bench.Source(0, 0);  // OLVDS: serial order puts card 1 second
    EXPECT_EQ(wide.Open(), ERR_DEVICE_ALREADY_OPEN);
    EXPECT_EQ(bench.OpenCards(), 0);
    EXPECT_EQ(bench.device->OpenCount(), 0);
    EXPECT_EQ(bench.device->ActiveInput(), nullptr);
    EXPECT_EQ(bench.Input(0).OpenCount(), 0);

    bench.cards[1]->openError = 0;
    EXPECT_EQ(bench.Source(3, 1).Open(), 1);  // another input opens now
    EXPECT_EQ(bench.Source(3, 1).Close(), 0);
}

TEST(VirtualDevice, ConnectionThatCannotBeMadeGivesItsCountsBack)
{
    Bench bench(kDisplayPort, {"DP00F001"});
    bench.cards[0]->portMissing = true;  // the video connection raises while it is made
    Source_TRV& video = bench.Source(0, 0);
    EXPECT_EQ(CodeOf([&] { video.Open(); }), ERR_DEVICE_NOT_OPEN);
    EXPECT_EQ(video.OpenCount(), 0);
    EXPECT_EQ(video.Connection(), nullptr);
    EXPECT_EQ(bench.Input(0).OpenCount(), 0);
    EXPECT_EQ(bench.device->OpenCount(), 0);
    EXPECT_FALSE(bench.cards[0]->IsOpen());

    bench.cards[0]->portMissing = false;
    EXPECT_EQ(video.Open(), 1);
    EXPECT_EQ(video.Close(), 0);
}

TEST(VirtualDevice, TwoInputsOpenedAtOnceNeverBothBecomeActive)
{
    Bench bench(kHdmiDvi, {"KS00F001"});
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> go{0};
        int results[2] = {};
        auto open = [&](int input) {
            go.fetch_add(1);
            while (go.load() < 2) {}
            results[input] = bench.Source(input, 2).Open();
        };
        std::thread a(open, 0), b(open, 1);
        a.join();
        b.join();
        ASSERT_EQ((results[0] == 1) + (results[1] == 1), 1) << results[0] << " " << results[1];
        ASSERT_EQ((results[0] == ERR_INPUT_CONFLICT) + (results[1] == ERR_INPUT_CONFLICT), 1);
        bench.Source(results[0] == 1 ? 0 : 1, 2).Close();
        ASSERT_EQ(bench.device->ActiveInput(), nullptr);
    }
}

TEST(VirtualDevice, DestroyingTheDeviceClosesOpenSourcesAndCards)
{
    Bench bench(kHdmiDvi, {"KS00F001"});
    ASSERT_EQ(bench.Source(0, 0).Open(), 1);
    ASSERT_EQ(bench.Source(0, 0).Open(), 2);
    ASSERT_EQ(bench.Source(0, 2).Open(), 1);
    bench.device.reset();
    EXPECT_FALSE(bench.cards[0]->IsOpen());
}

TEST(VirtualDevice, OnlyCaptureCardsCanBeAdded)
{
    class PlainCard final : public CardDevice {
    public:
        int DeviceType() const override { return kHdmiDvi; }
        std::string SerialNumber() const override { return "KS00F009"; }
        int GetInfo(int, int, void*) override { return 0; }
        bool CheckFpgaVersion() override { return true; }
    } plain;
    auto device = CreateVirtualDevice_TRV04(kHdmiDvi, CARD_ROLE_SINGLE);
    EXPECT_EQ(CodeOf([&] { device->AddCard(&plain); }), ERR_INVALID_PARAMETER);
    EXPECT_EQ(device->GetCardCount(), 0);
}
