#pragma once
#include "platform/sync/RecursiveMutex.h"

namespace trv::dev {

// The device library's lock: recursive (a thread may take it again), waited
// for without limit unless a time is given. Named, cross-process mutexes
// extend it.
//
// Lock order of the whole library (a lock on the left may be held while one
// on its right is taken, never the reverse):
//  0. the API mutex comes before every other lock: the device model is built
//     and taken down under it;
//  1. source mutex, then input mutex, then virtual device mutex: taking the
//     active input is tested and set under the device's mutex while the
//     input's is held; never the reverse;
//  2. virtual device mutex, then a card's shared object mutex and the card's
//     register block mutexes;
//  3. connection capture lock or a video connection's format lock, then
//     card 0's stream lock (its StreamArbiter), then the hardware mutex, then
//     a register block mutex;
//  4. the device table mutex and the shared object mutexes are leaves;
//  5. the API's open-handle list lock is a leaf as well: it is never held
//     while a source, connection or device lock is taken.
class Mutex {
public:
    Mutex() = default;
    virtual ~Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // A negative time waits without limit, as INFINITE did.
    virtual bool Lock(int milliseconds) { return mutex_.lockFor(milliseconds); }
    virtual bool LockForever()
    {
        mutex_.lock();
        return true;
    }
    virtual void Unlock() { mutex_.unlock(); }

private:
    trv::RecursiveMutex mutex_;
};

// Scoped holder of a Mutex.
class MutexRequest {
public:
    explicit MutexRequest(Mutex* mutex) : mutex_(mutex) { mutex_->LockForever(); }
    ~MutexRequest() { mutex_->Unlock(); }
    MutexRequest(const MutexRequest&) = delete;
    MutexRequest& operator=(const MutexRequest&) = delete;

private:
    Mutex* mutex_;
};

}  // namespace trv::dev
