// Event records come from the pool instead of the heap, and frames pass
// between workers through the locked queue: each against its plain
// counterpart in the same rounds ("ratio": the counterpart's time over ours,
// listed without a goal).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "bench/support/Ratio.h"
#include "engine/core/MemoryPool.h"
#include "engine/core/ThreadResourceQueue.h"

namespace {

constexpr int kBatch = 1024;  // a burst of link events, then the log is cleared
constexpr int kRecordSize = 75;
// Batches a round, so that a round is long enough to time.
constexpr int kBatchesPerRound = 16;

template <class F>
auto Batches(F f)
{
    return [f]() mutable {
        for (int i = 0; i < kBatchesPerRound; ++i)
            f();
    };
}

void BM_MemoryPoolAllocReset(benchmark::State& state)
{
    trv::MemoryPool pool(kRecordSize);
    std::vector<void*> blocks(kBatch);
    const auto heap = [&] {
        for (void*& b : blocks)
            b = std::malloc(kRecordSize);
        benchmark::DoNotOptimize(blocks.data());
        for (void* b : blocks)
            std::free(b);
    };
    const auto fromPool = [&] {
        for (void*& b : blocks)
            b = pool.Alloc();
        benchmark::DoNotOptimize(blocks.data());
        pool.Reset();
    };
    fromPool();
    benchsupport::MeasureRatio(state, Batches(heap), Batches(fromPool));
    state.SetItemsProcessed(state.iterations() * kBatch * kBatchesPerRound);
}
BENCHMARK(BM_MemoryPoolAllocReset)->UseManualTime();

void BM_ThreadResourceQueuePushPop(benchmark::State& state)
{
    std::deque<int*> plain;
    trv::ThreadResourceQueue<int> queue;
    int item = 0;
    const auto deque = [&] {
        for (int i = 0; i < kBatch; ++i)
            plain.push_back(&item);
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(plain.front());
            plain.pop_front();
        }
    };
    const auto locked = [&] {
        for (int i = 0; i < kBatch; ++i)
            queue.Push(&item);
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(queue.Pop(0));
    };
    benchsupport::MeasureRatio(state, Batches(deque), Batches(locked));
    state.SetItemsProcessed(state.iterations() * kBatch * kBatchesPerRound);
}
BENCHMARK(BM_ThreadResourceQueuePushPop)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
