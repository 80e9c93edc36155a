// The walk over hand-made event blocks: time stamps on a continuous base and
// the headers that end a walk.
#include <gtest/gtest.h>

#include <vector>

#include "engine/events/EventGrabThread.h"

namespace {

using trv::EventTimeBase;
using trv::LinkEventRecord;

struct ListStore final : trv::EventStore {
    bool AppendEvent(const LinkEventRecord& e) override
    {
        events.push_back(e);
        return true;
    }
    std::vector<LinkEventRecord> events;
};

uint32_t Header(uint8_t code, uint32_t length, uint32_t time)
{
    return (static_cast<uint32_t>(code) << 24) | (length << 18) | time;
}

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

TEST(EventWalkTest, TimeStampsCountFromTheFirstEventAcrossRollovers)
{
    ListStore store;
    EventTimeBase time;
    // A rollover before any event is overwritten by the first event's base.
    const auto first = Bytes({Header(0x44, 4, 0), Header(71, 5, 100), 0x000000AB, Header(130, 4, 150)});
    EXPECT_EQ(trv::WalkEventBlock(first.data(), static_cast<int32_t>(first.size()), time, store), 2);
    const auto second = Bytes({Header(0x44, 4, 0), Header(67, 4, 10)});
    trv::WalkEventBlock(second.data(), static_cast<int32_t>(second.size()), time, store);
    ASSERT_EQ(store.events.size(), 3u);
    EXPECT_EQ(store.events[0].timestamp, 0u);
    EXPECT_EQ(store.events[0].code, 71);
    EXPECT_EQ(store.events[0].dataLength, 1);
    EXPECT_EQ(store.events[0].data[0], 0xAB);
    EXPECT_EQ(store.events[1].timestamp, 50u);
    EXPECT_EQ(store.events[1].dataLength, 0);
    EXPECT_EQ(store.events[2].timestamp, 0x40000u + 10 - 100);
}

// After a capture restart (the card's FIFO overflowed and was emptied) the
// time stamps go on from the last one: a wrap of the card's time lost with
// the FIFO is made up, one reported after the restart is counted once.
TEST(EventWalkTest, ARestartedCaptureKeepsItsTimeStampsGoingForward)
{
    const struct {
        const char* name;
        std::vector<uint32_t> words;
        uint64_t stamp;
    } cases[] = {
        {"no wrap in the gap", {Header(71, 4, 0x3FF80)}, 0x3FF80 - 100},
        {"a wrap lost in the gap", {Header(71, 4, 50)}, 0x40000 + 50 - 100},
        {"a wrap reported after the restart", {Header(0x44, 4, 0), Header(71, 4, 50)}, 0x40000 + 50 - 100},
    };
    for (const auto& c : cases) {
        ListStore store;
        EventTimeBase time;
        const auto before = Bytes({Header(71, 4, 100), Header(71, 4, 0x3FF00)});
        trv::WalkEventBlock(before.data(), static_cast<int32_t>(before.size()), time, store);
        ASSERT_EQ(time.last, 0x3FF00u - 100);
        time.set = false;
        time.resume = true;
        const auto after = Bytes(c.words);
        trv::WalkEventBlock(after.data(), static_cast<int32_t>(after.size()), time, store);
        ASSERT_EQ(store.events.size(), 3u) << c.name;
        EXPECT_EQ(store.events[2].timestamp, c.stamp) << c.name;
    }
}

TEST(EventWalkTest, HeadersThatEndTheWalk)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        std::size_t events;
    };
    const Case cases[] = {
        {"a zero header", {Header(71, 4, 1), 0, Header(71, 4, 2)}, 1},
        {"length 0 never advances", {Header(71, 4, 1), Header(71, 0, 2), Header(71, 4, 3)}, 1},
        {"length below 4", {Header(71, 3, 1), Header(71, 4, 2)}, 0},
        {"data past the bytes read", {Header(71, 4, 1), Header(130, 63, 2)}, 1},
        {"longest event that fits", {Header(130, 8, 1), 0x11223344}, 1},
    };
    for (const Case& c : cases) {
        ListStore store;
        EventTimeBase time;
        const auto block = Bytes(c.words);
        trv::WalkEventBlock(block.data(), static_cast<int32_t>(block.size()), time, store);
        EXPECT_EQ(store.events.size(), c.events) << c.name;
    }
}

}  // namespace
