#include "platform/ipc/SharedRegion.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/ipc/IpcName.h"

namespace trv::ipc {
namespace {

std::atomic<SharedRegion::CloseHook> gCloseHook{nullptr};

void Step(const std::string& path, SharedRegion::CloseStep step)
{
    if (auto hook = gCloseHook.load())
        hook(path, step);
}

// Why the folder an object lives in may not be trusted; empty when it may.
// /dev/shm holds the objects outside programs share by their exact names.
std::string FolderRefusal(const std::string& path)
{
    const std::string folder = path.substr(0, path.find_last_of('/'));
    if (folder == "/dev/shm")
        return {};
    const std::string why = NotPrivateFolder(folder);
    if (why.empty())
        return {};
    return "the folder of shared objects " + folder + " " + why +
           "; remove it (its owner or root can), or set XDG_RUNTIME_DIR to a folder of your own";
}

// Why an object that exists is not ours to join; empty when it is.
std::string ObjectRefusal(const std::string& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return "shared object " + path + " is not a regular file; remove it";
    if (st.st_uid != geteuid())
        return "shared object " + path + " belongs to " + DescribeUser(st.st_uid) +
               ", not to you; remove it (its owner or root can)";
    if ((st.st_mode & 07777) != 0600)
        return "shared object " + path + " (of " + DescribeUser(st.st_uid) + ") has mode " + ModeText(st.st_mode) +
               ", not 0600; remove it";
    return {};
}

// Opens the object at path, making it when missing; never through a link.
int OpenObject(const std::string& path, std::string* refusal)
{
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            fchmod(fd, 0600);  // whatever the umask took away
            return fd;
        }
        if (errno != EEXIST)
            break;
        fd = ::open(path.c_str(), flags);
        if (fd >= 0)
            return fd;
        if (errno == ELOOP) {
            *refusal = "shared object " + path + " is a symbolic link; remove it";
            return -1;
        }
        if (errno != ENOENT)
            break;
        // Unlinked by its last user between the two opens: try again.
    }
    if (errno == EACCES) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0)
            *refusal = ObjectRefusal(path, st);
    }
    return -1;
}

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

// True when fd still refers to the object that path names now: a process
// that closed the last handle may have unlinked it while we waited.
bool StillNamed(int fd, const std::string& path)
{
    struct stat mine {};
    struct stat named {};
    return fstat(fd, &mine) == 0 && lstat(path.c_str(), &named) == 0 && named.st_ino == mine.st_ino &&
           named.st_dev == mine.st_dev;
}

}  // namespace

SharedRegion::~SharedRegion()
{
    close();
}

void SharedRegion::setCloseHook(CloseHook hook)
{
    gCloseHook.store(hook);
}

SharedRegion::Result SharedRegion::open(const std::string& path, size_t size, int waitLimitMs, Join join)
{
    close();
    busyHolder_ = 0;
    refusal_.clear();
    if (size == 0)
        return Result::CreateFailed;
    refusal_ = FolderRefusal(path);
    if (!refusal_.empty())
        return Result::Refused;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = OpenObject(path, &refusal_);
        if (fd < 0)
            return refusal_.empty() ? Result::CreateFailed : Result::Refused;
        // Checked before any lock is taken: a lock on another user's file
        // would hold up its owner.
        struct stat seen {};
        if (fstat(fd, &seen) != 0 || !(refusal_ = ObjectRefusal(path, seen)).empty()) {
            ::close(fd);
            return refusal_.empty() ? Result::CreateFailed : Result::Refused;
        }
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
        if (!StillNamed(fd, path)) {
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
                refusal_ = "shared object " + path + " is " + std::to_string(st.st_size) + " bytes, not " +
                           std::to_string(size) + "; end the programs that use it (another version) or remove it";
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
        name_ = path;
        waitLimitMs_ = waitLimitMs;
        initLocked_ = true;
        if (!creator_ && join == Join::Release)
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

bool SharedRegion::holdForTeardown()
{
    if (fd_ < 0)
        return false;
    if (!initLocked_ && !gaveUp_) {
        if (LockInit(fd_, waitLimitMs_) == InitWait::Taken)
            initLocked_ = true;
        else
            gaveUp_ = true;  // close() then leaves the name without a second wait
    }
    if (gaveUp_)
        busyHolder_ = InitHolder(fd_);
    Step(name_, CloseStep::Held);
    return initLocked_;
}

void SharedRegion::close()
{
    if (fd_ < 0)
        return;
    munmap(data_, size_);
    data_ = nullptr;
    Step(name_, CloseStep::Unmapped);
    // Decide under the init lock whether we are the last user, so that no
    // process can open the object between that decision and the unlink.
    // Without the lock the name stays: the next process alone with it starts
    // it afresh.
    if (!initLocked_ && !gaveUp_) {
        if (LockInit(fd_, waitLimitMs_) == InitWait::Taken)
            initLocked_ = true;
        else
            busyHolder_ = InitHolder(fd_);
    }
    Step(name_, CloseStep::Locked);
    if (initLocked_ && OfdLock(fd_, kUsersByte, F_WRLCK, false)) {
        ::unlink(name_.c_str());
        Step(name_, CloseStep::Unlinked);
    }
    ::close(fd_);  // drops every lock of this description
    fd_ = -1;
    size_ = 0;
    creator_ = false;
    initLocked_ = false;
    gaveUp_ = false;
    waitLimitMs_ = -1;
    name_.clear();
}

}  // namespace trv::ipc
