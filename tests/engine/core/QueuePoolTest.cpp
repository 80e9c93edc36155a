#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/core/MemoryPool.h"
#include "engine/core/ThreadResourceQueue.h"

namespace trv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ThreadResourceQueue, PopTimesOutOnAnEmptyQueue)
{
    ThreadResourceQueue<int> queue;
    const auto start = Clock::now();
    EXPECT_EQ(queue.Pop(50), nullptr);
    EXPECT_GE(Clock::now() - start, 45ms);
    EXPECT_EQ(queue.Pop(0), nullptr);
}

TEST(ThreadResourceQueue, PushFromAnotherThreadWakesAWaitingPop)
{
    ThreadResourceQueue<int> queue;
    int item = 5;
    std::thread producer([&] {
        std::this_thread::sleep_for(20ms);
        queue.Push(&item);
    });
    const auto start = Clock::now();
    EXPECT_EQ(queue.Pop(60000), &item);
    // Woken by the push, not by the limit.
    EXPECT_LT(Clock::now() - start, 30000ms);
    producer.join();
}

TEST(ThreadResourceQueue, ItemsComeOutInOrderAndAreCounted)
{
    ThreadResourceQueue<int> queue;
    int items[3] = {1, 2, 3};
    for (int& i : items)
        queue.Push(&i);
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.PopWait(), &items[0]);
    EXPECT_EQ(queue.Pop(50), &items[1]);
    EXPECT_EQ(queue.Pop(0), &items[2]);
    EXPECT_EQ(queue.Count(), 0);
}

std::ptrdiff_t Offset(void* block, void* base)
{
    return static_cast<std::byte*>(block) - static_cast<std::byte*>(base);
}

TEST(MemoryPool, HandsOutConsecutiveBlocksThenGrowsAChunkThatIsSearchedFirst)
{
    MemoryPool pool(75);
    std::vector<void*> first;
    for (int i = 0; i < 256; ++i)
        first.push_back(pool.Alloc());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(Offset(first[i], first[0]), 75 * i);
    EXPECT_EQ(pool.ChunkCount(), 1);

    void* second = pool.Alloc();  // the 257th
    EXPECT_EQ(pool.ChunkCount(), 2);
    const auto low = reinterpret_cast<std::uintptr_t>(first[0]);
    const auto high = reinterpret_cast<std::uintptr_t>(first[255]);
    const auto addr = reinterpret_cast<std::uintptr_t>(second);
    EXPECT_TRUE(addr < low || addr > high);

    pool.Free(first[10]);
    void* next = pool.Alloc();  // newest chunk first, although the old one has room
    EXPECT_EQ(Offset(next, second), 75);

    pool.Reset();
    EXPECT_EQ(pool.Alloc(), second);  // first block of the newest chunk
    EXPECT_EQ(pool.Alloc(), next);
}

TEST(MemoryPool, FreeIgnoresForeignMisalignedAndAlreadyFreeBlocks)
{
    MemoryPool pool(75);
    std::vector<void*> blocks;
    for (int i = 0; i < 256; ++i)
        blocks.push_back(pool.Alloc());
    int outside = 0;
    pool.Free(&outside);
    pool.Free(static_cast<std::byte*>(blocks[3]) + 1);
    pool.Free(nullptr);
    pool.Free(blocks[3]);
    pool.Free(blocks[3]);  // twice: still one free block
    EXPECT_EQ(pool.Alloc(), blocks[3]);
    void* grown = pool.Alloc();
    EXPECT_EQ(pool.ChunkCount(), 2);
    for (void* b : blocks)
        EXPECT_NE(grown, b);
}

TEST(MemoryPool, RefusesAnEmptyBlockSize)
{
    EXPECT_THROW(MemoryPool(0), std::invalid_argument);
}

}  // namespace
}  // namespace trv
