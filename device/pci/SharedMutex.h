#pragma once
#include <string>
#include <sys/types.h>

#include "device/core/Mutex.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/ipc/SharedRegion.h"

namespace trv::dev {

// A Mutex shared by every process that names it. A wait that ends because the
// holder died gives the mutex to the waiter: LockForever goes on as usual,
// Lock reports false although the caller now owns it.
//
// No wait for it is endless: a holder that is alive but stopped (SIGSTOP, a
// debugger) would otherwise block every process that touches the card. After
// WaitLimitMs LockForever logs the holder's process id on stderr and raises
// EException(-25); TryLock reports false.
class SharedMutex : public Mutex {
public:
    static constexpr int kDefaultWaitLimitMs = 10000;

    // Raises EException(-1) when the mutex cannot be created or opened or is
    // refused, -25 when its creator stays in its set-up past the wait limit.
    explicit SharedMutex(const std::string& name);
    // See SharedRegion::holdForTeardown.
    bool HoldForTeardown() { return mutex_.holdForTeardown(); }

    bool Lock(int milliseconds) override;
    // Raises EException(-25) when the holder keeps it past the wait limit.
    bool LockForever() override;
    void Unlock() override;
    // As LockForever, but false instead of raising (for destructors and
    // releases, which must not throw); waits milliseconds when given, else
    // the wait limit.
    bool TryLock(int milliseconds = -1);

    // The limit of every wait: [Debug] SharedLockTimeoutMs of the library's
    // settings, else kDefaultWaitLimitMs.
    static int WaitLimitMs();
    // The process that holds the mutex now (0 when none is known).
    pid_t Holder() const;
    const std::string& Name() const { return name_; }

private:
    // Waits and keeps the holder's id; a wait of the full limit that times
    // out is logged.
    trv::ipc::NamedMutex::LockResult Acquire(int milliseconds);

    trv::ipc::NamedMutex mutex_;
    trv::ipc::SharedRegion holder_;  // the holding process's id
    std::string name_;
    int waitLimitMs_;
    int depth_ = 0;  // this object's nesting of the recursive mutex
};

// For a shared object that another process kept inside its set-up or its
// closing past the wait limit: says that process's id and what it was doing
// as ThrowRefused does and raises EException(-25).
[[noreturn]] void ThrowSetUpBusy(const std::string& name, pid_t holder, bool closing);
// For a shared object that is not this user's to join, cannot be made (see
// SharedRegion::open) or cannot be had in time: logs why on stderr, keeps it
// for the program's start-up error and raises EException(code).
[[noreturn]] void ThrowRefused(const std::string& why, int code);

}  // namespace trv::dev
