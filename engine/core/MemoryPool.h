#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace trv {

// Fixed-size blocks handed out from chunks of 256, so that frequent small
// records (link events) cost no heap allocation each. Grows a chunk at a
// time, never shrinks; blocks are not cleared when handed out.
class MemoryPool {
public:
    static constexpr int kBlocksPerChunk = 256;

    explicit MemoryPool(int32_t blockSize);
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Alloc();
    // An address that is not a block of this pool, or a block already free,
    // changes nothing.
    void Free(void* block);
    void Reset();

    int32_t BlockSize() const noexcept { return blockSize_; }
    int ChunkCount() const;

private:
    struct Chunk {
        std::array<uint8_t, kBlocksPerChunk / 8> bitmap{};  // bit i%8 of byte i/8; 1 = in use
        int32_t freeCount = kBlocksPerChunk;
        std::unique_ptr<std::byte[]> data;
        const std::byte* last = nullptr;  // start of the last block
    };

    void AddChunk();

    std::list<Chunk> chunks_;  // newest first
    mutable std::mutex lock_;
    const int32_t blockSize_;
};

}  // namespace trv
