#pragma once
#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/ThreadResourceQueue.h"
#include "engine/core/Worker.h"

namespace trv {

// A worker on a ring of hand-over queues (the video ring of frames, the audio
// ring of blocks). It takes items from its input queue and hands each on to
// the next stage's; the head of a ring made the items, takes them back
// through its input queue (its free queue) and frees them at the end. An item
// belongs to the one stage that holds it or has it queued.
template <class Item>
class RingStage : public Worker {
public:
    using Queue = ThreadResourceQueue<Item>;

    Queue* InputQueue() noexcept { return &inputQueue_; }
    // Set while the worker does not run (the engine links the ring before
    // the start), or to another queue that outlives it.
    void SetOutputQueue(Queue* queue) noexcept { outputQueue_.store(queue); }

    // Links the stages, in the order given, into a ring: each hands on to the
    // next one's input queue, the last back to the first's. A stage not made
    // (nullptr) is left out and the ring closes over the others.
    static void Link(std::span<RingStage* const> ring)
    {
        std::vector<RingStage*> stages;
        for (RingStage* stage : ring)
            if (stage)
                stages.push_back(stage);
        for (std::size_t i = 0; i < stages.size(); ++i)
            stages[i]->SetOutputQueue(stages[(i + 1) % stages.size()]->InputQueue());
    }

    // Brings every item home to the head (the first stage) before it frees
    // them, while no worker runs: the head hands on to itself and each later
    // stage, in ring order, passes its queued items on.
    static void BringHome(std::span<RingStage* const> ring)
    {
        if (ring.empty())
            return;
        if (RingStage* head = ring.front())
            head->SetOutputQueue(head->InputQueue());
        for (RingStage* stage : ring.subspan(1))
            if (stage)
                stage->Flush();
    }

protected:
    using Worker::Worker;

    // Passes every queued item on through Skip, with the worker paused; an
    // item in the worker's hand stays. Before the ring is linked nothing moves.
    void Flush()
    {
        ScopedPause pause(*thread_);
        Queue* output = outputQueue_.load();
        if (!output)
            return;
        while (Item* item = inputQueue_.Pop(0)) {
            Skip(*item);
            output->Push(item);
        }
    }
    // What a flush leaves undone on an item: the stage clears its action flags.
    virtual void Skip(Item& /*item*/) {}

    Queue* OutputQueue() const noexcept { return outputQueue_.load(); }
    // Hands an item to the next stage; false, the item staying with the
    // caller, before the ring is linked.
    bool PassOn(Item* item)
    {
        Queue* output = outputQueue_.load();
        if (!output)
            return false;
        output->Push(item);
        return true;
    }

    Queue inputQueue_;

private:
    std::atomic<Queue*> outputQueue_{nullptr};
};

}  // namespace trv
