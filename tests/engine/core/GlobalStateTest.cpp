#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ConsoleStatus.h"
#include "engine/core/GlobalState.h"

namespace trv {
namespace {

struct Seen {
    int id;
    std::string longName;
    std::string shortName;
};

void Record(void* data, int id, const std::string& longName, const std::string& shortName)
{
    static_cast<std::vector<Seen>*>(data)->push_back({id, longName, shortName});
}

TEST(GlobalState, IdsOutsideTheRangeRaise)
{
    GlobalState state(10, "", "");
    for (int id : {10, -1}) {
        SCOPED_TRACE(id);
        for (auto op : {&GlobalState::Set, &GlobalState::Clear}) {
            try {
                (state.*op)(id);
                ADD_FAILURE() << "no exception";
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "StateID out of range");
            }
        }
        EXPECT_THROW(state.Get(id), std::out_of_range);
    }
}

TEST(GlobalState, LowestSetStateIsCurrentAndOnlyRealChangesNotify)
{
    GlobalState state(5, "zero\none\ntwo\nthree", "z\no\nt\nth\nf\n");
    std::vector<Seen> seen;
    state.AddListener(&Record, &seen);
    state.Set(3);
    state.Set(1);
    state.Set(1);  // no change, no report
    state.Clear(1);
    state.Clear(1);
    state.Set(4);  // current stays 3, still reported
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].id, -1);
    EXPECT_EQ(seen[0].longName, "");
    EXPECT_EQ(seen[0].shortName, "");
    EXPECT_EQ(seen[1].id, 3);
    EXPECT_EQ(seen[1].longName, "three");
    EXPECT_EQ(seen[2].id, 1);
    EXPECT_EQ(seen[2].shortName, "o");
    EXPECT_EQ(seen[3].id, 3);
    EXPECT_EQ(seen[4].id, 3);
    EXPECT_TRUE(state.Get(4));
    EXPECT_EQ(state.LongName(4), "");  // no such line
    EXPECT_EQ(state.ShortName(4), "f");

    state.RemoveListener(&Record, &seen);
    state.Clear(3);
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(state.Current(), 4);
}

TEST(GlobalState, AddingAListenerTellsEveryListener)
{
    GlobalState state(3, "a\nb\nc", "A\nB\nC");
    std::vector<Seen> first;
    std::vector<Seen> second;
    state.Set(2);
    state.AddListener(&Record, &first);
    state.AddListener(&Record, &second);
    EXPECT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].id, 2);
    EXPECT_EQ(second[0].longName, "c");
}

TEST(ConsoleStatus, NamesAndPrecedence)
{
    ConsoleStatus status;
    EXPECT_EQ(status.Count(), 10);
    EXPECT_EQ(status.Current(), -1);
    const char* longNames[] = {
        "Searching devices",   "Initialize Video", "Opening Device", "No Signal", "Firmware update",
        "Re-scanning devices", "Recording",        "Comparing",      " ",         " "};
    const char* shortNames[] = {"Init", "Init", "Busy", "Waiting", "Updating",
                                "Busy", "Busy", "Busy", "Waiting", "Ready"};
    for (int id = 0; id < 10; ++id) {
        EXPECT_EQ(status.LongName(id), longNames[id]);
        EXPECT_EQ(status.ShortName(id), shortNames[id]);
    }

    std::vector<Seen> seen;
    status.AddListener(&Record, &seen);
    status.Set(CONSOLE_STATE_READY);
    status.Set(CONSOLE_STATE_WAITING);
    EXPECT_EQ(status.Current(), CONSOLE_STATE_WAITING);
    EXPECT_EQ(seen.back().shortName, "Waiting");
    EXPECT_EQ(seen.back().longName, " ");
    status.Set(CONSOLE_STATE_NO_SIGNAL);
    EXPECT_EQ(seen.back().longName, "No Signal");
}

}  // namespace
}  // namespace trv
