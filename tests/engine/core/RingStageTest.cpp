#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/RingStage.h"
#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"

namespace trv {
namespace {

constexpr uint32_t kAction = 0x1;

struct Item {
    uint32_t flags = 0;
    std::string route;  // the stages that took it, in order
};

// A stage driven by hand: its thread never starts, the test calls Step.
class Stage final : public RingStage<Item> {
public:
    Stage(std::string name, ManualGuiDispatcher& gui, RecordingUiPrompts& prompts)
        : RingStage(
              name, [this](int32_t, int32_t) { return Step(); }, &gui, &prompts),
          name_(std::move(name))
    {
    }
    ~Stage() override { StopThread(); }

    using RingStage::Flush;

    bool Step()
    {
        if (Item* item = inputQueue_.Pop(0)) {
            item->route += name_;
            PassOn(item);
        }
        return true;
    }

private:
    void Skip(Item& item) override { item.flags &= ~kAction; }

    std::string name_;
};

class RingStageTest : public ::testing::Test {
protected:
    ManualGuiDispatcher gui;
    RecordingUiPrompts prompts;
    Stage a{"A", gui, prompts}, b{"B", gui, prompts}, c{"C", gui, prompts};
};

TEST_F(RingStageTest, LinkHandsEachStageOnToTheNextAndTheLastBackToTheFirst)
{
    struct Case {
        std::array<RingStage<Item>*, 3> ring;
        std::vector<Stage*> steps;  // one step each, in ring order
        std::string route;
    };
    const Case cases[] = {
        {{&a, &b, &c}, {&a, &b, &c}, "ABC"},
        // A stage not made is left out: the ring closes over the others.
        {{&a, nullptr, &c}, {&a, &c}, "AC"},
    };
    for (const Case& k : cases) {
        RingStage<Item>::Link(k.ring);
        Item item;
        a.InputQueue()->Push(&item);
        for (Stage* s : k.steps)
            s->Step();
        EXPECT_EQ(item.route, k.route);
        EXPECT_EQ(a.InputQueue()->Pop(0), &item) << k.route;
    }
}

TEST_F(RingStageTest, BringHomeReturnsEveryQueuedItemToTheHeadWithTheActionsSkipped)
{
    RingStage<Item>::Link(std::array<RingStage<Item>*, 3>{&a, &b, &c});
    std::array<Item, 3> items;
    for (Item& item : items)
        item.flags = kAction;
    b.InputQueue()->Push(&items[0]);
    c.InputQueue()->Push(&items[1]);
    a.InputQueue()->Push(&items[2]);  // already home

    RingStage<Item>::BringHome(std::array<RingStage<Item>*, 3>{&a, &b, &c});

    EXPECT_EQ(b.InputQueue()->Count(), 0);
    EXPECT_EQ(c.InputQueue()->Count(), 0);
    ASSERT_EQ(a.InputQueue()->Count(), 3);
    // The head now hands on to itself: nothing leaves it any more.
    a.Step();
    EXPECT_EQ(a.InputQueue()->Count(), 3);
    EXPECT_EQ(items[0].flags, 0u);  // flushed by B and C
    EXPECT_EQ(items[1].flags, 0u);
    EXPECT_EQ(items[2].flags, kAction);  // never left the head
}

TEST_F(RingStageTest, FlushBeforeTheRingIsLinkedKeepsTheItemsQueued)
{
    Item item;
    b.InputQueue()->Push(&item);
    b.Flush();
    EXPECT_EQ(b.InputQueue()->Pop(0), &item);
}

}  // namespace
}  // namespace trv
