#include "sim/core/StateFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool MakeDirs(const std::string& dir)
{
    std::string part;
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        if (i < dir.size())
            part += dir[i];
    }
    return true;
}

std::string Errno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::string StateDirectory()
{
    if (const char* d = std::getenv("TRV_SIM_STATE_DIR"); d && *d)
        return d;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r)
        return std::string(r) + "/trv-sim";
    return "/tmp/trv-sim-" + std::to_string(getuid());
}

std::string StateFileName(const std::string& serial)
{
    std::string name = "card-";
    for (char c : serial) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        name += ok ? c : '_';
    }
    return name + ".state";
}

std::unique_ptr<StateFile> StateFile::InMemory(const Initialiser& init)
{
    std::unique_ptr<StateFile> f(new StateFile());
    f->memory_.reset(new uint8_t[kFileSize]());
    f->base_ = f->memory_.get();
    PutU32(f->base_ + kMagicAt, kMagic);
    PutU32(f->base_ + kLayoutAt, kLayoutVersion);
    f->initialising_ = true;
    if (init)
        init(*f);
    f->initialising_ = false;
    return f;
}

std::unique_ptr<StateFile> StateFile::Open(const std::string& path, const Initialiser& init)
{
    std::string dir = path.substr(0, path.find_last_of('/'));
    std::string why;
    if (path.find('/') != std::string::npos && !MakeDirs(dir))
        why = Errno(("cannot create " + dir).c_str());
    int fd = why.empty() ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600) : -1;
    if (fd < 0 && why.empty())
        why = Errno(("cannot open " + path).c_str());
    if (fd < 0) {
        std::unique_ptr<StateFile> mem = InMemory(init);
        mem->path_ = path;
        mem->error_ = why;
        return mem;
    }
    std::unique_ptr<StateFile> f(new StateFile());
    f->path_ = path;
    f->fd_ = fd;
    f->lock(true);
    struct stat st {};
    bool fresh = fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < kFileSize;
    if (fresh && ftruncate(fd, static_cast<off_t>(kFileSize)) != 0) {
        f->error_ = Errno("cannot size state file");
        f->unlock();
        close(fd);
        f->fd_ = -1;
        std::unique_ptr<StateFile> mem = InMemory(init);
        mem->path_ = path;
        mem->error_ = f->error_;
        return mem;
    }
    void* p = mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        std::string e = Errno("cannot map state file");
        f->unlock();
        close(fd);
        f->fd_ = -1;
        std::unique_ptr<StateFile> mem = InMemory(init);
        mem->path_ = path;
        mem->error_ = e;
        return mem;
    }
    f->base_ = static_cast<uint8_t*>(p);
    if (fresh || GetU32(f->base_ + kMagicAt) != kMagic || GetU32(f->base_ + kLayoutAt) != kLayoutVersion) {
        std::memset(f->base_, 0, kFlashAt);
        PutU32(f->base_ + kMagicAt, kMagic);
        PutU32(f->base_ + kLayoutAt, kLayoutVersion);
        f->initialising_ = true;
        if (init)
            init(*f);
        f->initialising_ = false;
        msync(f->base_, kFlashAt, MS_SYNC);
    }
    f->unlock();
    return f;
}

StateFile::~StateFile()
{
    if (fd_ >= 0) {
        munmap(base_, kFileSize);
        close(fd_);
    }
}

void StateFile::lock(bool exclusive) const
{
    local_.lock();
    if (fd_ < 0 || initialising_)
        return;
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    while (fcntl(fd_, F_OFD_SETLKW, &fl) != 0 && errno == EINTR) {}
}

void StateFile::unlock() const
{
    if (fd_ >= 0 && !initialising_) {
        struct flock fl {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fcntl(fd_, F_OFD_SETLK, &fl);
    }
    local_.unlock();
}

void StateFile::read(size_t offset, uint8_t* out, size_t count) const
{
    std::memset(out, 0, count);
    if (offset >= kFileSize)
        return;
    size_t n = count < kFileSize - offset ? count : kFileSize - offset;
    lock(false);
    std::memcpy(out, base_ + offset, n);
    unlock();
}

void StateFile::rawWrite(size_t offset, const uint8_t* in, size_t count)
{
    if (offset >= kFileSize)
        return;
    size_t n = count < kFileSize - offset ? count : kFileSize - offset;
    std::memcpy(base_ + offset, in, n);
}

void StateFile::write(size_t offset, const uint8_t* in, size_t count)
{
    lock(true);
    rawWrite(offset, in, count);
    unlock();
}

void StateFile::modify(size_t offset, size_t count, const std::function<void(uint8_t*)>& change)
{
    if (offset >= kFileSize || count > kFileSize - offset)
        return;
    lock(true);
    change(base_ + offset);
    unlock();
}

uint32_t StateFile::readU32(size_t offset) const
{
    uint8_t b[4];
    read(offset, b, 4);
    return GetU32(b);
}

void StateFile::writeU32(size_t offset, uint32_t value)
{
    uint8_t b[4];
    PutU32(b, value);
    write(offset, b, 4);
}

}  // namespace sim
