#include "device/pci/SharedObject.h"

#include <cstdio>
#include <unistd.h>

#include "device/core/EException.h"
#include "device/pci/LittleEndian.h"
#include "trvapi32_errors.h"

namespace trv::dev {

SharedObject::SharedObject(const std::string& deviceName, int32_t recordSize) : pid_(getpid()), recordSize_(recordSize)
{
    if (recordSize < 0)
        throw EException(ERR_INVALID_PARAMETER);
    mutex_ = std::make_unique<SharedMutex>(deviceName + "/SharedObject.Mutex");
    memory_ = std::make_unique<SharedMemory>(deviceName + "/SharedObject", uint32_t(recordSize) + kHeaderSize);
    if (memory_->Creator()) {
        MutexRequest lock(mutex_.get());
        le::Put32(memory_->Data(), uint32_t(recordSize) + kHeaderSize);
    }
    memory_->FinishInit();
}

SharedObject::~SharedObject()
{
    // Closing the object drops the claims' locks; the slots' ids are only
    // cleared for those who read them. A stopped holder of the mutex must not
    // hold up this teardown: the ids then stay, naming no claim.
    if (held_.none() || !mutex_->TryLock())
        return;
    for (int slot = 0; slot < kSlots; ++slot)
        if (held_[size_t(slot)])
            le::Put32(SlotAt(slot), 0);
    mutex_->Unlock();
}

// A claim is a lock of the claiming process's own on the object, which the
// kernel drops when that process ends, however it ends; a stopped process
// keeps it. The slot keeps the claimer's process id for messages only: an id
// means nothing to a process in another pid namespace.
bool SharedObject::Claim(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return false;
    MutexRequest lock(mutex_.get());
    if (held_[size_t(slot)])
        return true;
    if (!memory_->Region().lockMark(unsigned(slot)))
        return false;
    held_[size_t(slot)] = true;
    le::Put32(SlotAt(slot), uint32_t(pid_));
    return true;
}

bool SharedObject::Release(int slot)
{
    if (slot < 0 || slot >= kSlots || !held_[size_t(slot)])
        return false;
    // The claim ends with the lock; the id is cleared when the mutex comes.
    memory_->Region().unlockMark(unsigned(slot));
    held_[size_t(slot)] = false;
    if (mutex_->TryLock()) {
        if (pid_t(le::Get32(SlotAt(slot))) == pid_)
            le::Put32(SlotAt(slot), 0);
        mutex_->Unlock();
    }
    return true;
}

pid_t SharedObject::Owner(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return 0;
    if (held_[size_t(slot)])
        return pid_;
    if (!memory_->Region().markHeldElsewhere(unsigned(slot)))
        return 0;
    MutexRequest lock(mutex_.get());
    const pid_t owner = pid_t(le::Get32(SlotAt(slot)));
    return owner != 0 ? owner : -1;
}

void SharedObject::LockRecord(uint8_t** record)
{
    mutex_->LockForever();
    *record = memory_->Data() + kHeaderSize;
}

std::vector<uint8_t> SharedObject::ReadRecord()
{
    const uint8_t* at = memory_->Data() + kHeaderSize;
    const bool locked = mutex_->TryLock(kRecordWaitMs);
    if (!locked)
        std::fprintf(stderr, "TRVAPI32: %s is held by process %d; its published record is read without it\n",
                     mutex_->Name().c_str(), int(mutex_->Holder()));
    std::vector<uint8_t> copy(at, at + recordSize_);
    if (locked)
        mutex_->Unlock();
    return copy;
}

void SharedObject::UnlockRecord(uint8_t** record)
{
    if (*record == memory_->Data() + kHeaderSize) {
        *record = nullptr;
        mutex_->Unlock();
    }
}

}  // namespace trv::dev
