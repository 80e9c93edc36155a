#pragma once
#include <cstdint>
#include <string>

#include "platform/ipc/SharedRegion.h"

namespace trv::dev {

// A named shared mapping whose first 32-bit word holds the size of the data
// behind it. The creator zero-fills the data and writes the size word; every
// other process checks it.
class SharedMemory {
public:
    // Raises EException(-1) when the mapping cannot be made (its reason on
    // stderr and kept for the program's start-up error), -3 when an existing
    // mapping has another size. A creator keeps other processes out
    // of the constructor until FinishInit (or its destruction); one that
    // keeps them out past the shared wait limit makes it raise -25.
    // With Join::KeepInitLock a process that joins an existing mapping also
    // keeps others out until FinishInit (see SharedRegion::open).
    SharedMemory(const std::string& name, uint32_t dataSize,
                 trv::ipc::SharedRegion::Join join = trv::ipc::SharedRegion::Join::Release);
    virtual ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    void FinishInit() { region_.finishInit(); }
    // For a process that joined with Join::KeepInitLock: becomes the
    // mapping's creator, zero-filled with its size word, once every other
    // process has let go of it (see SharedRegion::takeOver). False when
    // others still hold it after the shared wait limit.
    bool TakeOver();
    // The mapping itself, for locks of its users' own (SharedRegion marks).
    trv::ipc::SharedRegion& Region() { return region_; }
    // See SharedRegion::holdForTeardown. When the wait runs out, the line on
    // stderr names the process that kept the mapping and what it was doing.
    bool HoldForTeardown();

    uint8_t* Data() const { return region_.data() + 4; }
    uint32_t DataSize() const { return dataSize_; }
    bool Creator() const { return region_.creator(); }
    const std::string& Name() const { return name_; }

private:
    void Initialise();

    trv::ipc::SharedRegion region_;
    std::string name_;
    uint32_t dataSize_;
};

}  // namespace trv::dev
