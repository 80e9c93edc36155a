#include "updater/stapl/JamMemory.h"

#include <cstring>

#include "updater/stapl/JamError.h"

namespace trv::stapl {

JamMemory::JamMemory(JamPlatform& platform, char* workspace, size_t workspaceSize, size_t cap)
    : platform_(platform),
      workspace_(workspace),
      workspaceSize_(workspace ? workspaceSize : 0),
      cap_(workspace ? workspaceSize : cap)
{
}

JamMemory::~JamMemory()
{
    if (!workspace_) {
        for (auto& [block, size] : blocks_)
            platform_.JamFree(block);
    }
}

void* JamMemory::allocate(size_t bytes, long line)
{
    if (bytes == 0)
        bytes = 1;
    if (bytes > cap_ - inUse_ || inUse_ > cap_)
        JamFail(JAMC_OUT_OF_MEMORY, line);
    void* block;
    if (workspace_) {
        // Blocks are 8-byte aligned; the workspace is never handed back piecemeal.
        const size_t aligned = (workspaceUsed_ + 7) & ~size_t{7};
        if (aligned > workspaceSize_ || bytes > workspaceSize_ - aligned)
            JamFail(JAMC_OUT_OF_MEMORY, line);
        block = workspace_ + aligned;
        workspaceUsed_ = aligned + bytes;
    } else {
        block = platform_.JamMalloc(bytes);
        if (!block)
            JamFail(JAMC_OUT_OF_MEMORY, line);
    }
    std::memset(block, 0, bytes);
    blocks_[block] = bytes;
    inUse_ += bytes;
    if (inUse_ > peak_)
        peak_ = inUse_;
    return block;
}

void JamMemory::release(void* block)
{
    auto it = blocks_.find(block);
    if (it == blocks_.end())
        return;
    inUse_ -= it->second;
    // The workspace is a stack: giving back its top block makes room again,
    // which covers the capture buffers of scans and re-run declarations.
    if (workspace_ && static_cast<char*>(block) + it->second == workspace_ + workspaceUsed_)
        workspaceUsed_ = static_cast<size_t>(static_cast<char*>(block) - workspace_);
    blocks_.erase(it);
    if (!workspace_)
        platform_.JamFree(block);
}

}  // namespace trv::stapl
