#include "filter/trace/TraceViewer.h"

#include "filter/trace/DebugTrace.h"
#include "platform/ipc/IpcName.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace trv::filter {

namespace {

[[noreturn]] void Fail(const std::string& what, int err)
{
    throw std::runtime_error(what + ": " + std::strerror(err));
}

// Whose the file in the way is, for a name that already exists.
std::string Holder(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return " (" +
           std::string(S_ISLNK(st.st_mode)   ? "a link"
                       : S_ISDIR(st.st_mode) ? "a folder"
                                             : "a file") +
           " of " + ipc::DescribeUser(st.st_uid) + ")";
}

}  // namespace

TraceViewer::TraceViewer(const std::string& name, std::size_t ringBytes)
    : ringName_(DebugTrace::RingName(name)), semName_(DebugTrace::SemaphoreName(name)), size_(ringBytes)
{
    const std::string ringPath = DebugTrace::RingPath(name);
    const std::string semPath = DebugTrace::SemaphorePath(name);
    // The ring first: its exclusive creation tells whether another viewer owns the channel.
    const int fd = ::shm_open(ringName_.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) {
        const int err = errno;
        Fail("cannot create the trace ring " + ringPath + (err == EEXIST ? Holder(ringPath) : ""), err);
    }
    // The writer joins only a ring of 0600, whatever the umask took away.
    ::fchmod(fd, 0600);
    // A semaphore left by a viewer that died still carries its old count.
    ::sem_unlink(semName_.c_str());
    sem_ = ::sem_open(semName_.c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (sem_ == SEM_FAILED) {
        const int err = errno;
        ::close(fd);
        ::shm_unlink(ringName_.c_str());
        Fail("cannot create the trace semaphore " + semPath + (err == EEXIST ? Holder(semPath) : ""), err);
    }
    if (const int semFd = ::open(semPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); semFd >= 0) {
        ::fchmod(semFd, 0600);
        ::close(semFd);
    }
    // Reserving the pages now turns a full folder into this refusal instead
    // of a SIGBUS at the first record.
    const int reserveErr = ::posix_fallocate(fd, 0, static_cast<off_t>(size_));
    void* view = MAP_FAILED;
    if (reserveErr == 0)
        view = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int mapErr = errno;
    ::close(fd);
    if (view == MAP_FAILED) {
        ::shm_unlink(ringName_.c_str());
        ::sem_close(sem_);
        ::sem_unlink(semName_.c_str());
        if (reserveErr == 0)
            Fail("cannot map the trace ring " + ringPath, mapErr);
        const std::string folder = ringPath.substr(0, ringPath.find_last_of('/'));
        Fail("cannot reserve " + std::to_string(size_) + " bytes for the trace ring " + ringName_.substr(1) + " in " +
                 folder,
             reserveErr);
    }
    view_ = static_cast<uint8_t*>(view);
}

TraceViewer::~TraceViewer()
{
    ::munmap(view_, size_);
    ::shm_unlink(ringName_.c_str());
    ::sem_close(sem_);
    ::sem_unlink(semName_.c_str());
}

bool TraceViewer::SlotTaken(int slot) const
{
    const std::size_t offset = static_cast<std::size_t>(slot) * trace_layout::kRecordSize;
    if (slot < 0 || offset + trace_layout::kRecordSize > size_)
        return false;
    return LoadFlags(view_ + offset) & trace_layout::kFlagTaken;
}

std::vector<TraceRecord> TraceViewer::Read(std::chrono::milliseconds timeout)
{
    using namespace trace_layout;
    std::vector<TraceRecord> out;
    const std::size_t slots = std::min(kRecordCount, size_ / kRecordSize);
    if (slots == 0)
        return out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Take the counts first, then free slots: the writer never posts more
        // than there are free slots.
        while (::sem_trywait(sem_) == 0) {}
        for (;;) {
            uint8_t* rec = view_ + static_cast<std::size_t>(readPosition_) * kRecordSize;
            if ((LoadFlags(rec) & kFlagComplete) == 0)
                break;
            out.push_back(DecodeTraceRecord(rec, readPosition_));
            StoreFlags(rec, 0);
            readPosition_ = static_cast<int>((readPosition_ + 1) % slots);
        }
        if (!out.empty() || std::chrono::steady_clock::now() >= deadline)
            return out;
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        ts.tv_nsec += 10 * 1000 * 1000;
        if (ts.tv_nsec >= 1000000000) {
            ts.tv_sec += 1;
            ts.tv_nsec -= 1000000000;
        }
        ::sem_timedwait(sem_, &ts);
    }
}

}  // namespace trv::filter
