#include "device/core/EException.h"
#include "device/system/SystemManager.h"
#include "device/system/testing/FakeDeviceModel.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

namespace trv::dev {

namespace {

struct ApiCardView {
    int type;
    std::vector<std::string> serials;  // physical cards in API order
};

std::vector<ApiCardView> Group(const std::vector<fake::CardInfo>& cards)
{
    fake::Factory factory(cards);
    SystemManager manager(factory);
    std::vector<ApiCardView> out;
    for (int i = 0; i < manager.GetVirtualDeviceCount(); ++i) {
        ApiCard* card = manager.GetVirtualDevice(i);
        ApiCardView view{card->Type(), {}};
        for (int c = 0; c < card->GetCardCount(); ++c)
            view.serials.push_back(card->GetCard(c)->SerialNumber());
        out.push_back(view);
    }
    return out;
}

}  // namespace

TEST(SystemManagerGrouping, CardsJoinApiCardsByTheirRoleLetter)
{
    struct Case {
        const char* name;
        std::vector<fake::CardInfo> cards;
        std::vector<ApiCardView> expected;
    } cases[] = {
        {"master and slave of type 2 form an array of two",
         {{2, "LM00M001"}, {2, "LM00S002"}},
         {{5, {"LM00M001", "LM00S002"}}}},
        {"the same two as single cards", {{2, "LM00F001"}, {2, "LM00F002"}}, {{2, {"LM00F001"}}, {2, {"LM00F002"}}}},
        {"a slave without a master of its type stays out", {{2, "LM00M001"}, {3, "KS00S002"}}, {{2, {"LM00M001"}}}},
        {"a slave joins the first master of its type",
         {{2, "LMA0M001"}, {2, "LMB0M002"}, {2, "LS00S003"}},
         {{5, {"LMA0M001", "LS00S003"}}, {2, {"LMB0M002"}}}},
        {"masters come before singles whatever the discovery order",
         {{4, "DP00F001"}, {3, "KS00M002"}},
         {{3, {"KS00M002"}}, {4, {"DP00F001"}}}},
        {"slaves do not join single cards", {{2, "LM00F001"}, {2, "LM00S002"}}, {{2, {"LM00F001"}}}},
        {"other letters, short serials and other types are left out",
         {{2, "LM00X001"}, {2, "LM0"}, {255, "BR00F001"}, {0, "NN00F001"}},
         {}},
        {"slaves follow the master by serial, without regard to case",
         {{2, "LM00M009"}, {2, "LS00S00B"}, {2, "LS00S00a"}, {2, "LS00S001"}},
         {{6, {"LM00M009", "LS00S001", "LS00S00a", "LS00S00B"}}}},
        {"three cards are no array",
         {{2, "LM00M001"}, {2, "LS00S002"}, {2, "LS00S003"}},
         {{2, {"LM00M001", "LS00S002", "LS00S003"}}}},
    };
    for (const Case& c : cases) {
        auto got = Group(c.cards);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, c.expected[i].type) << c.name << " card " << i;
            EXPECT_EQ(got[i].serials, c.expected[i].serials) << c.name << " card " << i;
        }
    }
}

TEST(SystemManagerGrouping, CardsLeftOutAreNamed)
{
    testing::internal::CaptureStderr();
    Group({{2, "LM00X001"}, {2, ""}, {3, "KS00S002"}, {4, "DP00F003"}});
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* line :
         {"the card with serial \"LM00X001\" is not listed: the fifth character of its serial is no role letter",
          "the card with serial \"\" is not listed: it has no serial number",
          "the card with serial \"KS00S002\" is not listed: it is a slave card and no master card of its type"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("DP00F003"), std::string::npos) << log;
}

TEST(SystemManagerGrouping, AnArrayOfTwoHasFourInputs)
{
    fake::Factory factory({{2, "LM00M001"}, {2, "LM00S002"}});
    SystemManager manager(factory);
    int type = 0;
    std::vector<int> inputs;
    for (int i = 0;; ++i) {
        try {
            EXPECT_EQ(manager.GetInputType(0, i, &type), 0);
        } catch (const EException& e) {
            EXPECT_EQ(e.code, ERR_NO_SUCH_INPUT);
            break;
        }
        inputs.push_back(type);
    }
    EXPECT_EQ(inputs, (std::vector<int>{4, 7, 1, 6}));
}

TEST(SystemManagerGrouping, AFailingPhysicalDeviceAbortsTheWholeModel)
{
    fake::Factory factory({{2, "LM00M001"}, {3, "KS00F002"}});
    factory.failAt = 1;
    factory.failCode = ERR_SERVICE_DRIVER_MISSING;
    try {
        SystemManager manager(factory);
        FAIL() << "construction succeeded";
    } catch (const EException& e) {
        EXPECT_EQ(e.code, ERR_SERVICE_DRIVER_MISSING);
    }
}

TEST(SystemManagerGrouping, WithoutDiscoveryTheModelIsEmpty)
{
    fake::Factory factory({});  // its enumerator finds nothing
    SystemManager manager(factory);
    int type = 0;
    EXPECT_EQ(manager.GetVirtualDeviceCount(), 0);
    EXPECT_THROW(manager.GetCardType(0, &type), EException);
}

}  // namespace trv::dev
