#include "filter/trace/DebugTrace.h"

#include "filter/trace/TraceRecord.h"
#include "platform/clock/Sleeper.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

DebugTrace::DebugTrace(uint8_t* view, sem_t* sem, uint32_t openTime) : openTime_(openTime), view_(view), sem_(sem) {}

DebugTrace::~DebugTrace()
{
    Close();
    ::munmap(view_, trace_layout::kRingSize);
    ::sem_close(sem_);
}

std::unique_ptr<DebugTrace> DebugTrace::Open(const std::string& name)
{
    const uint32_t openTime = TickCountMs();
    int fd = ::shm_open(RingName(name).c_str(), O_RDWR, 0);
    if (fd < 0)
        return nullptr;
    // The viewer made this object: a short one would fault us on access.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(trace_layout::kRingSize)) {
        ::close(fd);
        return nullptr;
    }
    void* view = ::mmap(nullptr, trace_layout::kRingSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED)
        return nullptr;
    sem_t* sem = ::sem_open(SemaphoreName(name).c_str(), O_CREAT, 0600, 0);
    if (sem == SEM_FAILED) {
        ::munmap(view, trace_layout::kRingSize);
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
