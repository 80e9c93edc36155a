#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "updater/stapl/JamPlatform.h"

namespace trv::stapl {

// The player's array storage. With a workspace every block comes from it;
// otherwise from JamMalloc, never more than the cap in total. Whatever is
// still held when the run ends is given back.
class JamMemory {
public:
    JamMemory(JamPlatform& platform, char* workspace, size_t workspaceSize, size_t cap);
    ~JamMemory();
    JamMemory(const JamMemory&) = delete;
    JamMemory& operator=(const JamMemory&) = delete;

    // Zero-filled block; throws JamError out of memory.
    void* allocate(size_t bytes, long line);
    void release(void* block);

    size_t inUse() const { return inUse_; }
    size_t peak() const { return peak_; }

private:
    JamPlatform& platform_;
    char* workspace_;
    size_t workspaceSize_;
    size_t workspaceUsed_ = 0;
    size_t cap_;
    size_t inUse_ = 0;
    size_t peak_ = 0;
    std::unordered_map<void*, size_t> blocks_;
};

// Bit i of packed storage is bit (i mod 8) of byte i / 8.
inline bool GetBit(const uint8_t* data, size_t i)
{
    return (data[i >> 3] >> (i & 7)) & 1;
}
inline void SetBit(uint8_t* data, size_t i, bool v)
{
    if (v)
        data[i >> 3] = static_cast<uint8_t>(data[i >> 3] | (1u << (i & 7)));
    else
        data[i >> 3] = static_cast<uint8_t>(data[i >> 3] & ~(1u << (i & 7)));
}

}  // namespace trv::stapl
