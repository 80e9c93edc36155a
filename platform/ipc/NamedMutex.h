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

    // path as made by ObjectPath(). False when the object cannot be made, when
    // it is refused (refusal() says why), or, with busy(), when its creator
    // kept it past waitLimitMs (see SharedRegion::open).
    bool open(const std::string& path, int waitLimitMs = -1);
    bool isOpen() const { return region_.isOpen(); }
    bool busy() const { return busy_; }
    pid_t busyHolder() const { return region_.busyHolder(); }
    bool busyClosing() const { return region_.busyClosing(); }
    const std::string& refusal() const { return region_.refusal(); }
    // See SharedRegion::holdForTeardown.
    bool holdForTeardown() { return region_.holdForTeardown(); }

    // Waits at most timeoutMs (negative: without limit).
    LockResult lock(int timeoutMs = -1);
    void unlock();

private:
    SharedRegion region_;
    bool busy_ = false;
};

}  // namespace trv::ipc
