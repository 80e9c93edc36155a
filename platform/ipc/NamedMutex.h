#pragma once
#include <string>

#include "platform/ipc/SharedRegion.h"

namespace trv::ipc {

// A mutex shared by every process that opens the same name: recursive, and
// robust — when its holder dies, the next waiter gets it and is told it was
// abandoned.
class NamedMutex {
public:
    enum class LockResult { Acquired, Abandoned, TimedOut, Failed };

    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // posixName as made by PosixName(). False when the object cannot be made,
    // or, with busy(), when its creator kept it past waitLimitMs (see
    // SharedRegion::open).
    bool open(const std::string& posixName, int waitLimitMs = -1);
    bool isOpen() const { return region_.isOpen(); }
    bool busy() const { return busy_; }
    pid_t busyHolder() const { return region_.busyHolder(); }

    // Waits at most timeoutMs (negative: without limit).
    LockResult lock(int timeoutMs = -1);
    void unlock();

private:
    SharedRegion region_;
    bool busy_ = false;
};

}  // namespace trv::ipc
