#include "filter/trace/TraceViewer.h"

#include "filter/trace/DebugTrace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace trv::filter {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

TraceViewer::TraceViewer(const std::string& name, std::size_t ringBytes)
    : ringName_(DebugTrace::RingName(name)), semName_(DebugTrace::SemaphoreName(name)), size_(ringBytes)
{
    // The ring first: its exclusive creation tells whether another viewer owns the channel.
    int fd = ::shm_open(ringName_.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0)
        Fail("cannot create " + ringName_);
    // A semaphore left by a viewer that died still carries its old count.
    ::sem_unlink(semName_.c_str());
    sem_ = ::sem_open(semName_.c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (sem_ == SEM_FAILED) {
        const int err = errno;
        ::close(fd);
        ::shm_unlink(ringName_.c_str());
        errno = err;
        Fail("cannot create " + semName_);
    }
    void* view = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(size_)) == 0)
        view = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) {
        ::shm_unlink(ringName_.c_str());
        ::sem_close(sem_);
        ::sem_unlink(semName_.c_str());
        Fail("cannot map " + ringName_);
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
