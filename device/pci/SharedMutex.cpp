#include "device/pci/SharedMutex.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

#include "device/core/EException.h"
#include "platform/ipc/IpcName.h"
#include "platform/ipc/Refusals.h"
#include "platform/settings/DebugSettings.h"
#include "trvapi32_errors.h"

namespace trv::dev {

namespace {

std::atomic<int32_t>* HolderWord(const trv::ipc::SharedRegion& region)
{
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t));
    return region.isOpen() ? reinterpret_cast<std::atomic<int32_t>*>(region.data()) : nullptr;
}

}  // namespace

void ThrowSetUpBusy(const std::string& name, pid_t holder, bool closing)
{
    ThrowRefused(name + " is being " + (closing ? "closed" : "set up") + " by process " + std::to_string(holder) +
                     "; gave up after " + std::to_string(SharedMutex::WaitLimitMs()) + " ms",
                 ERR_HW_BUSY);
}

void ThrowRefused(const std::string& why, int code)
{
    if (why.empty())
        throw EException(code);
    std::fprintf(stderr, "TRVAPI32: %s\n", why.c_str());
    trv::ipc::NoteRefusal(why);
    throw EException(code);
}

SharedMutex::SharedMutex(const std::string& name) : name_(name), waitLimitMs_(WaitLimitMs())
{
    if (!mutex_.open(trv::ipc::ObjectPath(name), waitLimitMs_)) {
        if (mutex_.busy())
            ThrowSetUpBusy(name, mutex_.busyHolder(), mutex_.busyClosing());
        ThrowRefused(mutex_.refusal(), ERR_GENERIC);
    }
    // Without it only the log line loses the holder's id.
    if (holder_.open(trv::ipc::ObjectPath(name + ".Holder"), sizeof(int32_t), waitLimitMs_) ==
        trv::ipc::SharedRegion::Result::Ok)
        holder_.finishInit();
}

int SharedMutex::WaitLimitMs()
{
    int ms = trv::ReadDebugSetting("SharedLockTimeoutMs", kDefaultWaitLimitMs);
    return ms > 0 ? ms : kDefaultWaitLimitMs;
}

pid_t SharedMutex::Holder() const
{
    auto* word = HolderWord(holder_);
    return word ? pid_t(word->load()) : 0;
}

trv::ipc::NamedMutex::LockResult SharedMutex::Acquire(int milliseconds)
{
    using R = trv::ipc::NamedMutex::LockResult;
    R r = mutex_.lock(milliseconds);
    if ((r == R::Acquired || r == R::Abandoned) && depth_++ == 0)
        if (auto* word = HolderWord(holder_))
            word->store(int32_t(getpid()));
    if (r == R::TimedOut && milliseconds == waitLimitMs_)
        std::fprintf(stderr, "TRVAPI32: %s is held by process %d; gave up after %d ms\n", name_.c_str(), int(Holder()),
                     waitLimitMs_);
    return r;
}

bool SharedMutex::Lock(int milliseconds)
{
    return Acquire(milliseconds < 0 ? 0 : milliseconds) == trv::ipc::NamedMutex::LockResult::Acquired;
}

bool SharedMutex::TryLock(int milliseconds)
{
    auto r = Acquire(milliseconds < 0 ? waitLimitMs_ : milliseconds);
    return r == trv::ipc::NamedMutex::LockResult::Acquired || r == trv::ipc::NamedMutex::LockResult::Abandoned;
}

bool SharedMutex::LockForever()
{
    switch (Acquire(waitLimitMs_)) {
        case trv::ipc::NamedMutex::LockResult::Acquired:
        case trv::ipc::NamedMutex::LockResult::Abandoned:
            return true;
        case trv::ipc::NamedMutex::LockResult::TimedOut:
            throw EException(ERR_HW_BUSY);
        default:
            throw EException(ERR_GENERIC);
    }
}

void SharedMutex::Unlock()
{
    if (depth_ > 0 && --depth_ == 0)
        if (auto* word = HolderWord(holder_))
            word->store(0);
    mutex_.unlock();
}

}  // namespace trv::dev
