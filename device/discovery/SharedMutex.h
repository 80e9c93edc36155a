#pragma once
#include <string>

#include "device/core/Mutex.h"
#include "platform/ipc/NamedMutex.h"

// A Mutex shared by every process that names it. A wait that ends because the
// holder died gives the mutex to the waiter: LockForever goes on as usual,
// Lock reports false although the caller now owns it.
class SharedMutex : public Mutex {
public:
    // Raises EException(-1) when the mutex cannot be created or opened.
    explicit SharedMutex(const std::string& name);

    bool Lock(int milliseconds) override;
    bool LockForever() override;
    void Unlock() override;

private:
    trv::ipc::NamedMutex mutex_;
};
