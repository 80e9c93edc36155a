#include "device/discovery/SharedMutex.h"

#include "device/core/EException.h"
#include "platform/ipc/IpcName.h"
#include "trvapi32_errors.h"

SharedMutex::SharedMutex(const std::string& name)
{
    if (!mutex_.open(trv::ipc::PosixName(name)))
        throw EException(ERR_GENERIC);
}

bool SharedMutex::Lock(int milliseconds)
{
    return mutex_.lock(milliseconds < 0 ? 0 : milliseconds) == trv::ipc::NamedMutex::LockResult::Acquired;
}

bool SharedMutex::LockForever()
{
    auto r = mutex_.lock(-1);
    return r == trv::ipc::NamedMutex::LockResult::Acquired || r == trv::ipc::NamedMutex::LockResult::Abandoned;
}

void SharedMutex::Unlock()
{
    mutex_.unlock();
}
