#include "device/pci/SharedObject.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "device/core/EException.h"
#include "device/pci/LittleEndian.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

// A claim whose owner process has ended is void: the card would otherwise stay
// lost until every process that knows it has ended.
bool ProcessGone(pid_t pid)
{
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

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
    // Only a process that ever claimed has slots to clear; the others need no
    // lock here, so a stopped holder cannot hold up their teardown.
    if (!claimedOnce_ || !mutex_->TryLock())
        return;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (pid_t(le::Get32(SlotAt(slot))) == pid_)
            le::Put32(SlotAt(slot), 0);
    }
    mutex_->Unlock();
}

bool SharedObject::Claim(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return false;
    MutexRequest lock(mutex_.get());
    pid_t owner = pid_t(le::Get32(SlotAt(slot)));
    if (owner == pid_)
        return true;
    if (owner != 0 && !ProcessGone(owner))
        return false;
    le::Put32(SlotAt(slot), uint32_t(pid_));
    claimedOnce_ = true;
    return true;
}

bool SharedObject::Release(int slot)
{
    if (slot < 0 || slot >= kSlots || !mutex_->TryLock())
        return false;
    bool mine = pid_t(le::Get32(SlotAt(slot))) == pid_;
    if (mine)
        le::Put32(SlotAt(slot), 0);
    mutex_->Unlock();
    return mine;
}

pid_t SharedObject::Owner(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return 0;
    MutexRequest lock(mutex_.get());
    return pid_t(le::Get32(SlotAt(slot)));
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
