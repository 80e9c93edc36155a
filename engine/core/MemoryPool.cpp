#include "engine/core/MemoryPool.h"

#include <bit>
#include <stdexcept>

namespace trv {

MemoryPool::MemoryPool(int32_t blockSize) : blockSize_(blockSize)
{
    if (blockSize <= 0)
        throw std::invalid_argument("MemoryPool block size must be positive");
    AddChunk();
}

void MemoryPool::AddChunk()
{
    Chunk chunk;
    chunk.data = std::make_unique<std::byte[]>(static_cast<std::size_t>(blockSize_) * kBlocksPerChunk);
    chunk.last = chunk.data.get() + static_cast<std::size_t>(blockSize_) * (kBlocksPerChunk - 1);
    chunks_.push_front(std::move(chunk));
}

void* MemoryPool::Alloc()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (;;) {
        for (Chunk& chunk : chunks_) {
            if (chunk.freeCount <= 0)
                continue;
            // Lowest free block first, 64 blocks of the bitmap at a time.
            for (int word = 0; word < kBlocksPerChunk / 64; ++word) {
                uint64_t used = 0;
                for (int b = 7; b >= 0; --b)
                    used = (used << 8) | chunk.bitmap[word * 8 + b];
                if (used == ~uint64_t{0})
                    continue;
                const int i = word * 64 + std::countr_one(used);
                chunk.bitmap[i / 8] = static_cast<uint8_t>(chunk.bitmap[i / 8] | (1u << (i % 8)));
                --chunk.freeCount;
                return chunk.data.get() + static_cast<std::size_t>(blockSize_) * i;
            }
        }
        AddChunk();
    }
}

void MemoryPool::Free(void* block)
{
    if (!block)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    std::lock_guard<std::mutex> guard(lock_);
    for (Chunk& chunk : chunks_) {
        const auto first = reinterpret_cast<std::uintptr_t>(chunk.data.get());
        if (address < first || address > reinterpret_cast<std::uintptr_t>(chunk.last))
            continue;
        const std::size_t offset = address - first;
        if (offset % static_cast<std::size_t>(blockSize_) != 0)
            return;
        const std::size_t i = offset / static_cast<std::size_t>(blockSize_);
        const uint8_t bit = static_cast<uint8_t>(1u << (i % 8));
        // Freeing a free block again must not inflate the free count, or a
        // later Alloc would trust a chunk that has no free block left.
        if (chunk.bitmap[i / 8] & bit) {
            chunk.bitmap[i / 8] &= static_cast<uint8_t>(~bit);
            ++chunk.freeCount;
        }
        return;
    }
}

void MemoryPool::Reset()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (Chunk& chunk : chunks_) {
        chunk.bitmap.fill(0);
        chunk.freeCount = kBlocksPerChunk;
    }
}

int MemoryPool::ChunkCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(chunks_.size());
}

}  // namespace trv
