#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GenericThread.h"
#include "engine/testing/ManualGuiDispatcher.h"
#include "engine/testing/RecordingUiPrompts.h"
#include "engine/core/ThreadResourceQueue.h"

namespace trv {
namespace {

using namespace std::chrono_literals;

struct Item {
    int hops = 0;
};

// One stage of a ring: takes an item from its input, counts it, reports a
// pulse and a lasting bit, passes the item on. Its counter is the "worker
// data" that the GUI thread only touches while the worker is paused.
struct Stage {
    ThreadResourceQueue<Item>* in = nullptr;
    ThreadResourceQueue<Item>* out = nullptr;
    std::unique_ptr<GenericThread> thread;
    long passed = 0;
    long guiEdits = 0;
    std::atomic<long> afterSteps{0};

    bool Step(int32_t iteration)
    {
        Item* item = in->Pop(5);
        if (!item)
            return true;
        ++item->hops;
        ++passed;
        if (iteration % 3 == 0)
            thread->SetState(0, 0x80000000);
        if (iteration % 5 == 0)
            thread->SetState(0x1, (iteration / 5) % 2);
        if (iteration % 7 == 0)
            thread->SetAfterStep([this] { ++afterSteps; });
        out->Push(item);
        return true;
    }
};

struct ListenerStats {
    long calls = 0;
    long pulses = 0;
};

void OnState(void* data, const std::string&, uint64_t changed, uint64_t state)
{
    auto* stats = static_cast<ListenerStats*>(data);
    ++stats->calls;
    if (changed & state & 0x80000000)
        ++stats->pulses;
}

void OnStateToo(void* data, const std::string& name, uint64_t changed, uint64_t state)
{
    OnState(data, name, changed, state);
}

TEST(WorkerRingStress, ItemsSurviveManyWorkersWithPausesAndListenersFromTheGuiThread)
{
    constexpr int kRings = 3;
    constexpr int kStages = 5;
    constexpr int kItemsPerRing = 16;
    ManualGuiDispatcher gui;
    RecordingUiPrompts prompts;
    std::vector<std::unique_ptr<ThreadResourceQueue<Item>>> queues;
    std::vector<std::unique_ptr<Stage>> stages;
    std::vector<Item> items(kRings * kItemsPerRing);

    for (int r = 0; r < kRings; ++r) {
        const std::size_t base = queues.size();
        for (int s = 0; s < kStages; ++s)
            queues.push_back(std::make_unique<ThreadResourceQueue<Item>>());
        for (int s = 0; s < kStages; ++s) {
            auto stage = std::make_unique<Stage>();
            stage->in = queues[base + s].get();
            stage->out = queues[base + (s + 1) % kStages].get();
            GenericThreadParams p;
            p.oneShotAfterStep = true;
            Stage* raw = stage.get();
            p.step = [raw](int32_t iteration, int32_t) { return raw->Step(iteration); };
            stage->thread = std::make_unique<GenericThread>("Ring" + std::to_string(r) + "." + std::to_string(s), p,
                                                            true, &gui, &prompts);
            stage->thread->SetPulseMask(0x80000000);
            stages.push_back(std::move(stage));
        }
        for (int i = 0; i < kItemsPerRing; ++i)
            queues[base]->Push(&items[r * kItemsPerRing + i]);
    }

    std::vector<ListenerStats> stats(stages.size());
    std::vector<ListenerStats> extra(stages.size());
    for (std::size_t i = 0; i < stages.size(); ++i)
        stages[i]->thread->AddStateListener(&OnState, &stats[i], ~uint64_t{0});
    for (auto& stage : stages)
        stage->thread->Start();

    std::mt19937 random(7);
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
        gui.processPending();
        const std::size_t i = random() % stages.size();
        GenericThread& t = *stages[i]->thread;
        switch (random() % 4) {
            case 0: {
                // A flush: with the worker paused, its queued items move on untouched.
                t.Pause();
                ++stages[i]->guiEdits;
                const long before = stages[i]->passed;
                while (Item* item = stages[i]->in->Pop(0))
                    stages[i]->out->Push(item);
                EXPECT_EQ(stages[i]->passed, before);
                t.Resume();
                break;
            }
            case 1:
                t.AddStateListener(&OnStateToo, &extra[i], 0x80000001);
                break;
            case 2:
                t.RemoveStateListener(&OnStateToo, &extra[i]);
                break;
            default:
                t.SetState(0x2, random() % 2 ? 0x2 : 0);
                break;
        }
    }

    for (auto& stage : stages)
        stage->thread->Terminate();
    for (auto& stage : stages)
        stage->thread->WaitFor();

    int queued = 0;
    for (auto& q : queues)
        queued += q->Count();
    EXPECT_EQ(queued, kRings * kItemsPerRing);

    long hops = 0;
    for (const Item& item : items)
        hops += item.hops;
    long passed = 0;
    long pulses = 0;
    long afterSteps = 0;
    long guiEdits = 0;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        guiEdits += stages[i]->guiEdits;
        passed += stages[i]->passed;
        pulses += stats[i].pulses;
        afterSteps += stages[i]->afterSteps.load();
        EXPECT_FALSE(stages[i]->thread->Halted());
    }
    EXPECT_EQ(hops, passed);  // every step's item went on, none twice
    EXPECT_GT(passed, 0);
    EXPECT_GT(pulses, 0);
    EXPECT_GT(afterSteps, 0);
    EXPECT_GT(guiEdits, 0);
    EXPECT_TRUE(prompts.Prompts().empty());
}

}  // namespace
}  // namespace trv
