/*
 * Keeps a robust, recursive, process-shared pthread mutex at the start of a SharedRegion mapped
 * from the named file. open maps a region the size of one mutex, and only the region's creator
 * builds the mutex there while it still holds the region's init lock, releasing that lock
 * afterwards. lock turns the pthread result into a LockResult.
 */
#include "platform/ipc/NamedMutex.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>

namespace trv::ipc {
namespace {

pthread_mutex_t* MutexIn(SharedRegion& region)
{
    return reinterpret_cast<pthread_mutex_t*>(region.data());
}

}  // namespace

NamedMutex::~NamedMutex() = default;

bool NamedMutex::open(const std::string& path, int waitLimitMs)
{
    const SharedRegion::Result r = region_.open(path, sizeof(pthread_mutex_t), waitLimitMs);
    busy_ = r == SharedRegion::Result::Busy;
    if (r != SharedRegion::Result::Ok)
        return false;
    if (region_.creator()) {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        // The init lock is still held here, so no other process can open the region before the
        // mutex is built.
        int rc = pthread_mutex_init(new (region_.data()) pthread_mutex_t, &attr);
        pthread_mutexattr_destroy(&attr);
        // The init lock is released even when init failed, before close.
        region_.finishInit();
        if (rc != 0) {
            region_.close();
            return false;
        }
    }
    return true;
}

NamedMutex::LockResult NamedMutex::lock(int timeoutMs)
{
    if (!region_.isOpen())
        return LockResult::Failed;
    pthread_mutex_t* m = MutexIn(region_);
    int rc;
    if (timeoutMs < 0) {
        rc = pthread_mutex_lock(m);
    } else {
        timespec deadline{};
        // pthread_mutex_timedlock takes an absolute CLOCK_REALTIME deadline. For example, 1500 ms
        // from nsec 700000000 gives 1 s plus 1200000000 ns, which carries to 2 s plus 200000000
        // ns.
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        rc = pthread_mutex_timedlock(m, &deadline);
    }
    switch (rc) {
        case 0:
            return LockResult::Acquired;
        case EOWNERDEAD:
            // The caller now holds the lock. Marking the mutex consistent keeps it usable after
            // unlock; otherwise it becomes unrecoverable.
            pthread_mutex_consistent(m);
            return LockResult::Abandoned;
        case ETIMEDOUT:
            return LockResult::TimedOut;
        default:
            return LockResult::Failed;
    }
}

void NamedMutex::unlock()
{
    if (region_.isOpen())
        pthread_mutex_unlock(MutexIn(region_));
}

}  // namespace trv::ipc
