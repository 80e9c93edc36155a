#include "device/core/EException.h"
#include "device/system/SystemManager.h"
#include "device/system/testing/FakeDeviceModel.h"
#include "trvapi32_errors.h"

#include <gtest/gtest.h>

namespace {

int CodeOf(const std::function<int()>& call)
{
    try {
        return call();
    } catch (const EException& e) {
        return e.code;
    }
}

}  // namespace

TEST(SystemManagerLookups, NullOutputsComeBeforeIndexes)
{
    fake::Factory factory({{3, "KS00F001"}});
    SystemManager m(factory);
    int value = -100;
    struct Row {
        const char* name;
        std::function<int()> call;
        int expected;
    } rows[] = {
        {"type null, bad card", [&] { return m.GetCardType(7, nullptr); }, ERR_INVALID_PARAMETER},
        {"type bad card", [&] { return m.GetCardType(7, &value); }, ERR_NO_SUCH_DEVICE},
        {"type negative card", [&] { return m.GetCardType(-1, &value); }, ERR_NO_SUCH_DEVICE},
        {"count null", [&] { return m.GetCardCount(7, nullptr); }, ERR_INVALID_PARAMETER},
        {"firmware null path", [&] { return m.UpdateFirmware(7, nullptr); }, ERR_INVALID_PARAMETER},
        {"firmware bad card", [&] { return m.UpdateFirmware(7, "x.vxf"); }, ERR_NO_SUCH_DEVICE},
        {"input null, bad card", [&] { return m.GetInputType(7, 0, nullptr); }, ERR_INVALID_PARAMETER},
        {"input bad", [&] { return m.GetInputType(0, 2, &value); }, ERR_NO_SUCH_INPUT},
        {"source null", [&] { return m.GetSourceType(7, 9, 9, nullptr); }, ERR_INVALID_PARAMETER},
        {"source bad", [&] { return m.GetSourceType(0, 0, 3, &value); }, ERR_NO_SUCH_SOURCE},
        {"info bad card", [&] { return m.GetCardInfo(1, 0, 0, 0, nullptr); }, ERR_NO_SUCH_DEVICE},
        {"info bad sub card", [&] { return m.GetCardInfo(0, 1, 0, 0, nullptr); }, ERR_NO_SUCH_CARD},
        {"open null", [&] { return m.OpenSource(9, 9, 9, nullptr); }, ERR_INVALID_PARAMETER},
        {"release null", [&] { return m.ReleaseSource(nullptr); }, ERR_ACCESS_VIOLATION},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CodeOf(row.call), row.expected) << row.name;
    EXPECT_EQ(value, -100);
}

TEST(SystemManagerOpen, OpenCountsAndTheHandleListFollowTheSource)
{
    fake::Factory factory({{3, "KS00F001"}});
    SystemManager m(factory);
    void* first = nullptr;
    void* second = nullptr;
    EXPECT_EQ(m.OpenSource(0, 0, 0, &first), 1);
    EXPECT_EQ(m.OpenSource(0, 0, 0, &second), 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(m.Handles().Size(), 1u);

    EXPECT_EQ(m.ReleaseSource(&first), 1);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(m.CheckHandle(second), second);
    void* again = second;
    EXPECT_EQ(m.ReleaseSource(&second), 0);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(m.Handles().Size(), 0u);
    EXPECT_EQ(CodeOf([&] { return m.ReleaseSource(&again); }), ERR_INVALID_HANDLE);
    EXPECT_EQ(CodeOf([&] {
                  m.CheckHandle(again);
                  return 0;
              }),
              ERR_INVALID_HANDLE);
    EXPECT_EQ(factory.counters.liveConnections.load(), 0);
}

TEST(SystemManagerOpen, EveryOpenChecksTheFpgaOfEveryCard)
{
    fake::Factory factory({{2, "LM00M001"}, {2, "LS00S002", /*fpgaOk=*/false}});
    SystemManager m(factory);
    void* handle = nullptr;
    EXPECT_EQ(m.OpenSource(0, 0, 0, &handle), ERR_INCOMPATIBLE_FPGA);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(m.Handles().Size(), 0u);
}

TEST(SystemManagerOpen, TheFpgaCheckAlsoRefusesASourceThatIsOpenAlready)
{
    fake::Factory factory({{4, "DP00F001"}});
    SystemManager m(factory);
    void* handle = nullptr;
    ASSERT_EQ(m.OpenSource(0, 0, 0, &handle), 1);
    dynamic_cast<fake::Card*>(m.GetVirtualDevice(0)->GetCard(0))->SetFpgaOk(false);
    void* again = nullptr;
    EXPECT_EQ(m.OpenSource(0, 0, 0, &again), ERR_INCOMPATIBLE_FPGA);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(m.ReleaseSource(&handle), 0);
}

TEST(SystemManagerOpen, AFailingOpenIsReturnedAndNothingIsListed)
{
    fake::CardInfo card{4, "DP00F001"};
    card.openError = ERR_DEVICE_ALREADY_OPEN;
    fake::Factory factory({card});
    SystemManager m(factory);
    void* handle = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(m.OpenSource(0, 0, 0, &handle), ERR_DEVICE_ALREADY_OPEN);
    EXPECT_EQ(handle, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(m.Handles().Size(), 0u);
}

TEST(SystemManagerOpen, DestroyingTheManagerClosesWhatIsStillOpen)
{
    fake::Factory factory({{3, "KS00F001"}});
    {
        SystemManager m(factory);
        void* handle = nullptr;
        ASSERT_EQ(m.OpenSource(0, 0, 0, &handle), 1);
        EXPECT_EQ(factory.counters.liveConnections.load(), 1);
    }
    EXPECT_EQ(factory.counters.liveConnections.load(), 0);
}
