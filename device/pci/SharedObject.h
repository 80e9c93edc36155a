#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "device/pci/SharedMemory.h"
#include "device/pci/SharedMutex.h"

namespace trv::dev {

// The per-card shared object: ten owner-process slots and the card's
// published record, under a named mutex. A slot is claimed by a lock the
// kernel drops when the claiming process ends (see Claim).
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
    // mutex stays held past its wait limit (see SharedMutex). Release ends a
    // claim of this object's whatever the mutex does (false when it held
    // none).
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

    // Whether this process made the object afresh: nothing is published in
    // it (it was missing, or its last holder had ended).
    bool Creator() const { return memory_->Creator(); }
    int32_t RecordSize() const { return recordSize_; }
    // The process that holds a slot's claim as its id reads in the claimer's
    // pid namespace (0 when free, -1 when held by a process that left no id);
    // for tests and diagnostics.
    pid_t Owner(int slot);

private:
    uint8_t* SlotAt(int slot) const { return memory_->Data() + 4 + 4 * slot; }

    std::unique_ptr<SharedMutex> mutex_;
    std::unique_ptr<SharedMemory> memory_;
    pid_t pid_;
    int32_t recordSize_;
    std::bitset<kSlots> held_;  // the claims this object holds
};

}  // namespace trv::dev
