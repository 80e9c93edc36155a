#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "device/pci/SharedMemory.h"
#include "device/pci/SharedMutex.h"

namespace trv::dev {

// The per-card shared object: ten owner-process slots and the card's
// published record, under a named mutex.
class SharedObject {
public:
    static constexpr int kSlots = 10;
    static constexpr uint32_t kHeaderSize = 44;

    // Raises what SharedMemory and SharedMutex raise.
    SharedObject(const std::string& deviceName, int32_t recordSize);
    ~SharedObject();
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // Lets processes that wait for this object go on (see SharedMemory).
    void FinishInit() { memory_->FinishInit(); }

    // Claim, Owner and LockRecord raise EException(-25) when the object's
    // mutex stays held past its wait limit (see SharedMutex); Release then
    // reports false and leaves the slot.
    bool Claim(int slot);
    bool Release(int slot);
    void LockRecord(uint8_t** record);
    void UnlockRecord(uint8_t** record);
    // A copy of the published record, for discovery. Discovery must not wait
    // for a process that sits in this lock (stopped, or in a debugger): the
    // card would be left out and every card after it renumbered. So the copy
    // is taken under the lock when it comes within kRecordWaitMs, and
    // otherwise as it stands: the card's identity in it was written before
    // the card was published and is not changed after.
    std::vector<uint8_t> ReadRecord();

    static constexpr int kRecordWaitMs = 100;

    bool Creator() const { return memory_->Creator(); }
    int32_t RecordSize() const { return recordSize_; }
    // The process id in a slot (0 when free); for tests and diagnostics.
    pid_t Owner(int slot);

private:
    uint8_t* SlotAt(int slot) const { return memory_->Data() + 4 + 4 * slot; }

    std::unique_ptr<SharedMutex> mutex_;
    std::unique_ptr<SharedMemory> memory_;
    pid_t pid_;
    int32_t recordSize_;
    bool claimedOnce_ = false;
};

}  // namespace trv::dev
