#include "platform/ipc/SharedRegion.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace trv::ipc {
namespace {

constexpr off_t kInitByte = 0;
constexpr off_t kUsersByte = 1;
constexpr off_t kPidBase = 2;
constexpr off_t kPidSpan = off_t(1) << 22;  // the largest pid_max Linux allows

bool OfdLock(int fd, off_t byte, short type, bool wait)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

enum class InitWait { Taken, TimedOut, Failed };

// Takes the init lock, waiting at most waitLimitMs (negative: without limit),
// and marks it with this process's id.
InitWait LockInit(int fd, int waitLimitMs)
{
    bool taken = false;
    if (waitLimitMs < 0) {
        taken = OfdLock(fd, kInitByte, F_WRLCK, true);
    } else {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitLimitMs);
        auto pause = std::chrono::milliseconds(1);
        while (!(taken = OfdLock(fd, kInitByte, F_WRLCK, false))) {
            if (errno != EAGAIN && errno != EACCES)
                return InitWait::Failed;
            const auto now = Clock::now();
            if (now >= deadline)
                return InitWait::TimedOut;
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
    }
    if (!taken)
        return InitWait::Failed;
    OfdLock(fd, kPidBase + getpid(), F_WRLCK, false);
    return InitWait::Taken;
}

void UnlockInit(int fd)
{
    OfdLock(fd, kPidBase + getpid(), F_UNLCK, false);
    OfdLock(fd, kInitByte, F_UNLCK, false);
}

// The process that holds the init lock now, from the byte it marks.
pid_t InitHolder(int fd)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kPidBase;
    fl.l_len = kPidSpan;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
        return 0;
    return pid_t(fl.l_start - kPidBase);
}

// True when fd still refers to the object that posixName names now: a process
// that closed the last handle may have unlinked it while we waited.
bool StillNamed(int fd, const std::string& posixName)
{
    struct stat mine {};
    if (fstat(fd, &mine) != 0)
        return false;
    int probe = shm_open(posixName.c_str(), O_RDONLY, 0);
    if (probe < 0)
        return false;
    struct stat named {};
    bool same = fstat(probe, &named) == 0 && named.st_ino == mine.st_ino && named.st_dev == mine.st_dev;
    ::close(probe);
    return same;
}

}  // namespace

SharedRegion::~SharedRegion()
{
    close();
}

SharedRegion::Result SharedRegion::open(const std::string& posixName, size_t size, int waitLimitMs)
{
    close();
    busyHolder_ = 0;
    if (size == 0)
        return Result::CreateFailed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return Result::CreateFailed;
        switch (LockInit(fd, waitLimitMs)) {
            case InitWait::Taken:
                break;
            case InitWait::TimedOut:
                busyHolder_ = InitHolder(fd);
                ::close(fd);
                return Result::Busy;
            case InitWait::Failed:
                ::close(fd);
                return Result::CreateFailed;
        }
        if (!StillNamed(fd, posixName)) {
            ::close(fd);  // unlinked under us by its last user: start again
            continue;
        }
        bool alone = OfdLock(fd, kUsersByte, F_WRLCK, false);
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            ::close(fd);
            return Result::CreateFailed;
        }
        if (alone) {
            // Nobody uses the object: whatever it holds is stale. Start afresh.
            if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
                ::close(fd);
                return Result::CreateFailed;
            }
            OfdLock(fd, kUsersByte, F_RDLCK, false);  // downgrade: we are one user now
        } else {
            if (static_cast<size_t>(st.st_size) != size) {
                ::close(fd);
                return Result::SizeMismatch;
            }
            if (!OfdLock(fd, kUsersByte, F_RDLCK, true)) {
                ::close(fd);
                return Result::CreateFailed;
            }
        }
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return Result::CreateFailed;
        }
        fd_ = fd;
        data_ = static_cast<uint8_t*>(p);
        size_ = size;
        creator_ = alone;
        name_ = posixName;
        waitLimitMs_ = waitLimitMs;
        initLocked_ = true;
        if (!creator_)
            finishInit();
        return Result::Ok;
    }
    return Result::CreateFailed;
}

void SharedRegion::finishInit()
{
    if (fd_ >= 0 && initLocked_) {
        UnlockInit(fd_);
        initLocked_ = false;
    }
}

void SharedRegion::close()
{
    if (fd_ < 0)
        return;
    munmap(data_, size_);
    data_ = nullptr;
    // Decide under the init lock whether we are the last user, so that no
    // process can open the object between that decision and the unlink.
    // Without the lock the name stays: the next process alone with it starts
    // it afresh.
    if (!initLocked_) {
        if (LockInit(fd_, waitLimitMs_) == InitWait::Taken)
            initLocked_ = true;
        else
            busyHolder_ = InitHolder(fd_);
    }
    if (initLocked_ && OfdLock(fd_, kUsersByte, F_WRLCK, false))
        shm_unlink(name_.c_str());
    ::close(fd_);  // drops every lock of this description
    fd_ = -1;
    size_ = 0;
    creator_ = false;
    initLocked_ = false;
    waitLimitMs_ = -1;
    name_.clear();
}

}  // namespace trv::ipc
