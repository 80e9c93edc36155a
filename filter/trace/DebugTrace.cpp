#include "filter/trace/DebugTrace.h"

#include "filter/trace/TraceRecord.h"
#include "platform/clock/Sleeper.h"
#include "platform/ipc/IpcName.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace trv::filter {

namespace {

std::string PosixName(const std::string& name)
{
    std::string out = "/" + name;
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i] == '/')
            out[i] = '.';
    return out;
}

// Never through a link; a FIFO planted under the name must not block us.
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Why the file at path is not an object of this user's of `size` bytes;
// empty when it is.
std::string NotOurs(const std::string& path, const struct stat& st, std::size_t size)
{
    if (S_ISLNK(st.st_mode))
        return path + " is a symbolic link";
    if (!S_ISREG(st.st_mode))
        return path + " is not a regular file";
    if (st.st_uid != ::geteuid())
        return path + " belongs to " + ipc::DescribeUser(st.st_uid) + ", not to you";
    if ((st.st_mode & 07777) != 0600)
        return path + " has mode " + ipc::ModeText(st.st_mode) + ", not 0600";
    if (st.st_size != static_cast<off_t>(size))
        return path + " is " + std::to_string(st.st_size) + " bytes, not " + std::to_string(size);
    return {};
}

// Maps the object at path when it is this user's, else says why not (nothing
// when there is no such object). The checks are made on the open file
// itself, so the file mapped is the file checked. A viewer may have sized
// the ring without reserving its pages: they are reserved here, so a full
// folder is a refusal and not a SIGBUS at the first record.
void* MapOurs(const std::string& path, std::size_t size, std::string* why)
{
    const int fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return nullptr;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0)
            *why = NotOurs(path, st, size);
        if (why->empty())
            *why = "cannot open " + path + ": " + std::strerror(err);
        return nullptr;
    }
    struct stat st {};
    void* view = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && (*why = NotOurs(path, st, size)).empty()) {
        if (const int err = ::posix_fallocate(fd, 0, static_cast<off_t>(size)); err != 0)
            *why = "cannot reserve " + std::to_string(size) + " bytes for " + path + ": " + std::strerror(err);
        else
            view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    ::close(fd);
    return view == MAP_FAILED ? nullptr : view;
}

// The channel's semaphore, made when missing. sem_open would open the name
// again after our checks, so the semaphore is mapped from its checked file,
// as sem_open maps it.
sem_t* MapSemaphore(const std::string& name, std::string* why)
{
    const std::string path = DebugTrace::SemaphorePath(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        // sem_open links a finished semaphore into place, and only while the name is free.
        sem_t* made = ::sem_open(DebugTrace::SemaphoreName(name).c_str(), O_CREAT | O_EXCL, 0600, 0);
        if (made != SEM_FAILED) {
            ::sem_close(made);
            const int fd = ::open(path.c_str(), kOpenFlags);
            if (fd >= 0) {
                ::fchmod(fd, 0600);  // whatever the umask took away
                ::close(fd);
            }
        }
    }
    return static_cast<sem_t*>(MapOurs(path, sizeof(sem_t), why));
}

}  // namespace

uint32_t CurrentThreadId()
{
    return static_cast<uint32_t>(::gettid());
}

std::string DebugTrace::RingName(const std::string& name)
{
    return PosixName("QTRC_" + name);
}

std::string DebugTrace::SemaphoreName(const std::string& name)
{
    return PosixName("QTRCS_" + name);
}

std::string DebugTrace::RingPath(const std::string& name)
{
    return ipc::ObjectPath("QTRC_" + name, ipc::Scope::Global);
}

std::string DebugTrace::SemaphorePath(const std::string& name)
{
    // Where the C library keeps a named semaphore.
    return ipc::ObjectPath("sem.QTRCS_" + name, ipc::Scope::Global);
}

DebugTrace::DebugTrace(uint8_t* view, sem_t* sem, uint32_t openTime) : openTime_(openTime), view_(view), sem_(sem) {}

DebugTrace::~DebugTrace()
{
    Close();
    ::munmap(view_, trace_layout::kRingSize);
    ::munmap(sem_, sizeof(sem_t));
}

std::unique_ptr<DebugTrace> DebugTrace::Open(const std::string& name, std::string* refusal)
{
    const uint32_t openTime = TickCountMs();
    std::string why;
    void* view = MapOurs(RingPath(name), trace_layout::kRingSize, &why);
    sem_t* sem = view ? MapSemaphore(name, &why) : nullptr;
    if (!sem) {
        if (view)
            ::munmap(view, trace_layout::kRingSize);
        if (refusal)
            *refusal = why;
        return nullptr;
    }
    std::unique_ptr<DebugTrace> trace(new DebugTrace(static_cast<uint8_t*>(view), sem, openTime));
    {
        std::lock_guard<std::mutex> guard(trace->lock_);
        trace->WriteMarkerLocked("New debug process started", trace_layout::kKindOpened, openTime);
    }
    return trace;
}

void DebugTrace::WriteMarkerLocked(const char* text, uint16_t kind, uint32_t time)
{
    using namespace trace_layout;
    uint8_t* rec = view_ + position_ * kRecordSize;
    if (LoadFlags(rec) & kFlagTaken)
        return;
    StoreLe32(rec + kObject, 0);
    StoreLe32(rec + kThreadId, CurrentThreadId());
    StoreLe32(rec + kTime, time);
    std::memset(rec + kZero, 0, kZeroSize);
    StoreLe16(rec + kKind, kind);
    StoreText(rec + kText, kTextSize, text);
    StoreFlags(rec, kFlagTaken | kFlagComplete);
    ::sem_post(sem_);
    position_ = (position_ + 1) % kRecordCount;
}

uint8_t* DebugTrace::Reserve(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    uint8_t* rec = ReserveV(format, args);
    va_end(args);
    return rec;
}

uint8_t* DebugTrace::ReserveV(const char* format, va_list args)
{
    using namespace trace_layout;
    uint8_t* rec;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_)
            return nullptr;
        rec = view_ + position_ * kRecordSize;
        if (LoadFlags(rec) & kFlagTaken)
            return nullptr;
        StoreFlags(rec, kFlagTaken);
        position_ = (position_ + 1) % kRecordCount;
    }
    // vsnprintf cuts the text to 199 characters and always terminates it.
    char text[kTextSize];
    std::vsnprintf(text, sizeof text, format, args);
    StoreText(rec + kText, kTextSize, text);
    return rec;
}

void DebugTrace::Complete(uint8_t* record, uint32_t object, uint32_t threadId, uint32_t counter, uint16_t kind,
                          const char* function, const char* file, uint32_t line)
{
    using namespace trace_layout;
    if (!record)
        return;
    StoreLe32(record + kObject, object);
    StoreLe32(record + kThreadId, threadId);
    StoreLe32(record + kTime, counter - openTime_);
    std::memset(record + kZero, 0, kZeroSize);
    StoreLe32(record + kLine, line);
    StoreLe16(record + kKind, kind);
    StoreText(record + kFunction, kFunctionSize, function);
    StoreText(record + kFile, kFileSize, file);
    StoreFlags(record, kFlagTaken | kFlagComplete);
    ::sem_post(sem_);
}

void DebugTrace::Close()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_)
        return;
    WriteMarkerLocked("Debug process ending", trace_layout::kKindClosing, TickCountMs());
    closed_ = true;
}

}  // namespace trv::filter
