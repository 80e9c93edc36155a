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

std::atomic<SharedRegion::StepHook> gStepHook{nullptr};

void Report(const std::string& path, SharedRegion::Step step)
{
    if (auto hook = gStepHook.load())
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

// What a file that is not a regular one is, for a refusal.
std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Why an object that exists is not ours to join; empty when it is.
std::string ObjectRefusal(const std::string& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode)) {
        const std::string kind = KindOf(st.st_mode);
        return "shared object " + path + " is " +
               (kind == "not a regular file" ? kind : kind + ", not a regular file") + "; remove it";
    }
    if (st.st_uid != geteuid())
        return "shared object " + path + " belongs to " + DescribeUser(st.st_uid) +
               ", not to you; remove it (its owner or root can)";
    if ((st.st_mode & 07777) != 0600)
        return "shared object " + path + " (of " + DescribeUser(st.st_uid) + ") has mode " + ModeText(st.st_mode) +
               ", not 0600; remove it";
    return {};
}

std::string SystemReason(const std::string& path, const char* what, int error)
{
    return "shared object " + path + " " + what + ": " + std::strerror(error);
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
        if (errno != ENOENT)
            break;
        // Unlinked by its last user between the two opens: try again.
    }
    // Whatever stands under the name says more than the error: a folder, a
    // socket, a link, another user's file.
    const int error = errno;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0)
        *refusal =
            S_ISLNK(st.st_mode) ? "shared object " + path + " is a symbolic link; remove it" : ObjectRefusal(path, st);
    if (refusal->empty())
        *refusal = SystemReason(path, "cannot be opened", error);
    return -1;
}

constexpr off_t kInitByte = 0;
constexpr off_t kUsersByte = 1;
constexpr off_t kPidBase = 2;
constexpr off_t kPidSpan = off_t(1) << 22;  // the largest pid_max Linux allows
constexpr off_t kClosingByte = kPidBase + kPidSpan;
constexpr off_t kMarkBase = kClosingByte + 1;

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
enum class Purpose { SetUp, Close };

// Takes the init lock, waiting at most waitLimitMs (negative: without limit),
// and marks it with this process's id and what it is taken for.
InitWait LockInit(int fd, int waitLimitMs, Purpose purpose)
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
    if (purpose == Purpose::Close)
        OfdLock(fd, kClosingByte, F_WRLCK, false);
    return InitWait::Taken;
}

void UnlockInit(int fd)
{
    OfdLock(fd, kClosingByte, F_UNLCK, false);
    OfdLock(fd, kPidBase + getpid(), F_UNLCK, false);
    OfdLock(fd, kInitByte, F_UNLCK, false);
}

// Whether another opening holds a lock on [start, start + length); its start
// when it does.
bool HeldElsewhere(int fd, off_t start, off_t length, off_t* at = nullptr)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
        return false;
    if (at)
        *at = fl.l_start;
    return true;
}

// The process that holds the init lock now, from the byte it marks, and
// whether it holds it to close the object.
pid_t InitHolder(int fd, bool* closing)
{
    off_t at = 0;
    *closing = HeldElsewhere(fd, kClosingByte, 1);
    return HeldElsewhere(fd, kPidBase, kPidSpan, &at) ? pid_t(at - kPidBase) : 0;
}

// Gives the object its size with every page of it reserved, so that no
// write through the mapping can fault. 0 or the system's error.
int Reserve(int fd, size_t size)
{
    int rc;
    while ((rc = posix_fallocate(fd, 0, static_cast<off_t>(size))) == EINTR) {}
    return rc;
}

std::string NoSpace(const std::string& path, size_t size, int error)
{
    const std::string folder = path.substr(0, path.find_last_of('/'));
    return "shared object " + path + " (" + std::to_string(size) + " bytes) cannot be made in " + folder + ": " +
           std::strerror(error);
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

void SharedRegion::setStepHook(StepHook hook)
{
    gStepHook.store(hook);
}

SharedRegion::Result SharedRegion::open(const std::string& path, size_t size, int waitLimitMs, Join join)
{
    close();
    busyHolder_ = 0;
    busyClosing_ = false;
    refusal_.clear();
    if (size == 0) {
        refusal_ = "shared object " + path + " has no size";
        return Result::CreateFailed;
    }
    refusal_ = FolderRefusal(path);
    if (!refusal_.empty())
        return Result::Refused;
    // Every way out below closes fd and names what went wrong.
    auto fail = [&](int fd, Result result, std::string why) {
        ::close(fd);
        refusal_ = std::move(why);
        return result;
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = OpenObject(path, &refusal_);
        if (fd < 0)
            return Result::Refused;
        // Checked before any lock is taken: a lock on another user's file
        // would hold up its owner.
        struct stat seen {};
        if (fstat(fd, &seen) != 0)
            return fail(fd, Result::CreateFailed, SystemReason(path, "cannot be examined", errno));
        if (std::string why = ObjectRefusal(path, seen); !why.empty())
            return fail(fd, Result::Refused, why);
        switch (LockInit(fd, waitLimitMs, Purpose::SetUp)) {
            case InitWait::Taken:
                break;
            case InitWait::TimedOut:
                busyHolder_ = InitHolder(fd, &busyClosing_);
                ::close(fd);
                return Result::Busy;
            case InitWait::Failed:
                return fail(fd, Result::CreateFailed, SystemReason(path, "cannot be locked", errno));
        }
        if (!StillNamed(fd, path)) {
            ::close(fd);  // unlinked under us by its last user: start again
            continue;
        }
        bool alone = OfdLock(fd, kUsersByte, F_WRLCK, false);
        struct stat st {};
        if (fstat(fd, &st) != 0)
            return fail(fd, Result::CreateFailed, SystemReason(path, "cannot be examined", errno));
        if (alone) {
            // Nobody uses the object: whatever it holds is stale. Start afresh.
            int error = ftruncate(fd, 0) == 0 ? Reserve(fd, size) : errno;
            if (error != 0) {
                ::unlink(path.c_str());  // nobody else has it: leave no empty object
                return fail(fd, Result::CreateFailed, NoSpace(path, size, error));
            }
            OfdLock(fd, kUsersByte, F_RDLCK, false);  // downgrade: we are one user now
        } else {
            if (static_cast<size_t>(st.st_size) != size)
                return fail(fd, Result::SizeMismatch,
                            "shared object " + path + " is " + std::to_string(st.st_size) + " bytes, not " +
                                std::to_string(size) + "; end the programs that use it (another version) or remove it");
            // Its maker reserved it; one that did not (or a file shortened
            // since) must not become a fault in this process.
            if (int error = Reserve(fd, size); error != 0)
                return fail(fd, Result::CreateFailed, NoSpace(path, size, error));
            if (!OfdLock(fd, kUsersByte, F_RDLCK, true))
                return fail(fd, Result::CreateFailed, SystemReason(path, "cannot be locked", errno));
        }
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
            return fail(fd, Result::CreateFailed, SystemReason(path, "cannot be mapped", errno));
        fd_ = fd;
        data_ = static_cast<uint8_t*>(p);
        size_ = size;
        creator_ = alone;
        name_ = path;
        waitLimitMs_ = waitLimitMs;
        initLocked_ = true;
        if (!creator_ && join == Join::Release)
            finishInit();
        Report(path, Step::Opened);
        return Result::Ok;
    }
    refusal_ = "shared object " + path + " kept vanishing while it was opened";
    return Result::CreateFailed;
}

void SharedRegion::finishInit()
{
    if (fd_ >= 0 && initLocked_) {
        UnlockInit(fd_);
        initLocked_ = false;
    }
}

bool SharedRegion::takeOver()
{
    if (fd_ < 0 || !initLocked_)
        return false;
    if (!creator_) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitLimitMs_ < 0 ? 0 : waitLimitMs_);
        auto pause = std::chrono::milliseconds(1);
        // Nobody can join while we hold the init lock: the others can only leave.
        while (!OfdLock(fd_, kUsersByte, F_WRLCK, false)) {
            const auto now = Clock::now();
            if (now >= deadline)
                return false;
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
        OfdLock(fd_, kUsersByte, F_RDLCK, false);
    }
    std::memset(data_, 0, size_);
    creator_ = true;
    return true;
}

bool SharedRegion::lockMark(unsigned index)
{
    return fd_ >= 0 && OfdLock(fd_, kMarkBase + off_t(index), F_WRLCK, false);
}

void SharedRegion::unlockMark(unsigned index)
{
    if (fd_ >= 0)
        OfdLock(fd_, kMarkBase + off_t(index), F_UNLCK, false);
}

bool SharedRegion::markHeldElsewhere(unsigned index) const
{
    return fd_ >= 0 && HeldElsewhere(fd_, kMarkBase + off_t(index), 1);
}

bool SharedRegion::holdForTeardown()
{
    if (fd_ < 0)
        return false;
    if (!initLocked_ && !gaveUp_) {
        if (LockInit(fd_, waitLimitMs_, Purpose::Close) == InitWait::Taken)
            initLocked_ = true;
        else
            gaveUp_ = true;  // close() then leaves the name without a second wait
    }
    if (gaveUp_)
        busyHolder_ = InitHolder(fd_, &busyClosing_);
    Report(name_, Step::Held);
    return initLocked_;
}

void SharedRegion::close()
{
    if (fd_ < 0)
        return;
    munmap(data_, size_);
    data_ = nullptr;
    Report(name_, Step::Unmapped);
    // Decide under the init lock whether we are the last user, so that no
    // process can open the object between that decision and the unlink.
    // Without the lock the name stays: the next process alone with it starts
    // it afresh.
    if (!initLocked_ && !gaveUp_) {
        if (LockInit(fd_, waitLimitMs_, Purpose::Close) == InitWait::Taken)
            initLocked_ = true;
        else
            busyHolder_ = InitHolder(fd_, &busyClosing_);
    }
    Report(name_, Step::Locked);
    if (initLocked_ && OfdLock(fd_, kUsersByte, F_WRLCK, false)) {
        ::unlink(name_.c_str());
        Report(name_, Step::Unlinked);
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
