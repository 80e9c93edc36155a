#include "device/discovery/SharedObject.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "device/core/EException.h"
#include "device/discovery/LittleEndian.h"
#include "trvapi32_errors.h"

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
        trv::le::Put32(memory_->Data(), uint32_t(recordSize) + kHeaderSize);
    }
    memory_->FinishInit();
}

SharedObject::~SharedObject()
{
    MutexRequest lock(mutex_.get());
    for (int slot = 0; slot < kSlots; ++slot) {
        if (pid_t(trv::le::Get32(SlotAt(slot))) == pid_)
            trv::le::Put32(SlotAt(slot), 0);
    }
}

bool SharedObject::Claim(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return false;
    MutexRequest lock(mutex_.get());
    pid_t owner = pid_t(trv::le::Get32(SlotAt(slot)));
    if (owner == pid_)
        return true;
    if (owner != 0 && !ProcessGone(owner))
        return false;
    trv::le::Put32(SlotAt(slot), uint32_t(pid_));
    return true;
}

bool SharedObject::Release(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return false;
    MutexRequest lock(mutex_.get());
    if (pid_t(trv::le::Get32(SlotAt(slot))) != pid_)
        return false;
    trv::le::Put32(SlotAt(slot), 0);
    return true;
}

pid_t SharedObject::Owner(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return 0;
    MutexRequest lock(mutex_.get());
    return pid_t(trv::le::Get32(SlotAt(slot)));
}

void SharedObject::LockRecord(uint8_t** record)
{
    mutex_->LockForever();
    *record = memory_->Data() + kHeaderSize;
}

void SharedObject::UnlockRecord(uint8_t** record)
{
    if (*record == memory_->Data() + kHeaderSize) {
        *record = nullptr;
        mutex_->Unlock();
    }
}
