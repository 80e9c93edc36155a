#include "sim/core/StateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/RegularFile.h"
#include "platform/ipc/IpcName.h"
#include "platform/ipc/Refusals.h"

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

// A variable that names an absolute folder; empty when unset or relative (the
// base-directory rules ignore a relative one).
std::string FolderVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

}  // namespace

std::string StateDirectory(std::string* refusal)
{
    // The first candidate that is set is the folder: a refused one is not
    // passed over, or state would land somewhere the user did not ask for.
    std::string dir;
    if (const char* d = std::getenv("TRV_SIM_STATE_DIR"); d && *d)
        dir = d;
    else if (std::string run = FolderVariable("XDG_RUNTIME_DIR"); !run.empty())
        dir = run + "/trv-sim";
    else if (std::string state = FolderVariable("XDG_STATE_HOME"); !state.empty())
        dir = state + "/trv-sim";
    else if (std::string home = FolderVariable("HOME"); !home.empty())
        dir = home + "/.local/state/trv-sim";
    else
        dir = (FolderVariable("TMPDIR").empty() ? "/tmp" : FolderVariable("TMPDIR")) + "/trv-sim-" +
              std::to_string(getuid());
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // Every candidate is checked alike: each can name a folder that another
    // user made or can change, and would then own every state file in it.
    const size_t slash = dir.find_last_of('/');
    std::string why;
    if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash)))
        why = Errno("cannot be created");
    else
        why = trv::ipc::NotPrivateFolder(dir);
    if (why.empty())
        return dir;
    const std::string text = "state folder " + dir + " " + why;
    trv::ipc::NoteRefusal(text);
    if (refusal)
        *refusal = text;
    return {};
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

std::unique_ptr<StateFile> StateFile::inMemory(const Initialiser& init)
{
    std::unique_ptr<StateFile> f(new StateFile());
    f->memory_.reset(new uint8_t[kFileSize]());
    PutU32(f->memory_.get() + kMagicAt, kMagic);
    PutU32(f->memory_.get() + kLayoutAt, kLayoutVersion);
    f->initialising_ = true;
    if (init)
        init(*f);
    f->initialising_ = false;
    return f;
}

namespace {

// Why the file at fd cannot be taken as a state file; empty when it can.
std::string Damage(int fd, size_t size)
{
    if (size < StateFile::kFileSize)
        return std::to_string(size) + " bytes instead of " + std::to_string(StateFile::kFileSize);
    uint8_t header[8];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return "unreadable header";
    if (GetU32(header) != StateFile::kMagic)
        return "not a card state file";
    if (GetU32(header + 4) != StateFile::kLayoutVersion)
        return "layout " + std::to_string(GetU32(header + 4)) + " instead of " +
               std::to_string(StateFile::kLayoutVersion);
    return {};
}

// True when fd is still the file that path names: another process may have
// put it aside while we waited for its lock.
bool StillAt(int fd, const std::string& path)
{
    struct stat mine {};
    struct stat named {};
    return fstat(fd, &mine) == 0 && lstat(path.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
           mine.st_dev == named.st_dev;
}

// Renames path to the first free "<path>.damaged[.N]"; link() never replaces
// an existing file, so earlier damaged copies are kept too. The name kept, or
// empty.
std::string KeepAside(const std::string& path)
{
    for (int n = 0; n < 100; ++n) {
        std::string aside = path + ".damaged" + (n ? "." + std::to_string(n) : "");
        if (link(path.c_str(), aside.c_str()) == 0) {
            unlink(path.c_str());
            return aside;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

}  // namespace

std::unique_ptr<StateFile> StateFile::open(const std::string& path, const Initialiser& init)
{
    auto keepInMemory = [&](const std::string& why) {
        std::unique_ptr<StateFile> mem = inMemory(init);
        mem->path_ = path;
        mem->error_ = why;
        return mem;
    };
    std::string dir = path.substr(0, path.find_last_of('/'));
    if (path.find('/') != std::string::npos && !MakeDirs(dir))
        return keepInMemory(Errno(("cannot create " + dir).c_str()));
    for (int attempt = 0; attempt < 10; ++attempt) {
        // A link or anything but a regular file in the folder is not ours to
        // follow or write.
        trv::FileRefusal refusal;
        int fd = trv::OpenRegularFile(path, refusal, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
        if (fd < 0 && refusal == trv::FileRefusal::NotRegular)
            return keepInMemory("state file " + path + " is not a regular file");
        if (fd < 0 && errno == ELOOP)
            return keepInMemory("state file " + path + " is a symbolic link");
        if (fd < 0)
            return keepInMemory(Errno(("cannot open " + path).c_str()));
        std::unique_ptr<StateFile> f(new StateFile());
        f->path_ = path;
        f->fd_ = fd;
        f->lock(true);
        if (!StillAt(fd, path)) {
            f->unlock();
            continue;  // put aside while we waited: open what the path names now
        }
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            f->unlock();
            return keepInMemory(Errno("cannot examine state file"));
        }
        const bool fresh = st.st_size == 0;
        if (!fresh) {
            const std::string damage = Damage(fd, static_cast<size_t>(st.st_size));
            if (damage.empty()) {
                f->unlock();
                return f;
            }
            const std::string aside = KeepAside(path);
            f->unlock();
            if (aside.empty())
                return keepInMemory("state file " + path + " is damaged (" + damage + ") and cannot be put aside");
            std::fprintf(stderr, "card model: state file %s is damaged (%s); kept as %s, starting afresh\n",
                         path.c_str(), damage.c_str(), aside.c_str());
            continue;
        }
        if (ftruncate(fd, static_cast<off_t>(kFileSize)) != 0) {
            std::string e = Errno("cannot size state file");
            f->unlock();
            return keepInMemory(e);
        }
        // The header goes last: a process that dies while initialising leaves
        // a file that the next one puts aside instead of trusting.
        f->initialising_ = true;
        if (init)
            init(*f);
        f->writeU32(kLayoutAt, kLayoutVersion);
        f->writeU32(kMagicAt, kMagic);
        f->initialising_ = false;
        f->unlock();
        return f;
    }
    return keepInMemory("state file " + path + " keeps changing under us");
}

StateFile::~StateFile()
{
    if (fd_ >= 0)
        close(fd_);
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

void StateFile::reportAccessFailure(const char* what) const
{
    if (failureReported_)
        return;
    failureReported_ = true;
    std::fprintf(stderr, "card model: cannot %s state file %s: it was changed from outside (%s)\n", what, path_.c_str(),
                 std::strerror(errno ? errno : EIO));
}

bool StateFile::whole() const
{
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        return false;
    errno = 0;
    return static_cast<size_t>(st.st_size) >= kFileSize;
}

bool StateFile::rawRead(size_t offset, uint8_t* out, size_t count) const
{
    if (fd_ < 0) {
        std::memcpy(out, memory_.get() + offset, count);
        return true;
    }
    if (!whole()) {
        std::memset(out, 0, count);
        return false;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = 0;
            std::memset(out, 0, count);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool StateFile::rawWrite(size_t offset, const uint8_t* in, size_t count)
{
    if (fd_ < 0) {
        std::memcpy(memory_.get() + offset, in, count);
        return true;
    }
    // Writing past the end of a truncated file would only grow a hole.
    if (!whole())
        return false;
    size_t done = 0;
    while (done < count) {
        ssize_t n = pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// The part of [offset, offset + count) inside the file.
size_t InRange(size_t offset, size_t count)
{
    if (offset >= StateFile::kFileSize)
        return 0;
    return count < StateFile::kFileSize - offset ? count : StateFile::kFileSize - offset;
}

}  // namespace

bool StateFile::read(size_t offset, uint8_t* out, size_t count) const
{
    std::memset(out, 0, count);
    size_t n = InRange(offset, count);
    if (n == 0)
        return true;
    lock(false);
    bool ok = rawRead(offset, out, n);
    if (!ok)
        reportAccessFailure("read");
    unlock();
    return ok;
}

bool StateFile::write(size_t offset, const uint8_t* in, size_t count)
{
    size_t n = InRange(offset, count);
    if (n == 0)
        return true;
    lock(true);
    bool ok = rawWrite(offset, in, n);
    if (!ok)
        reportAccessFailure("write");
    unlock();
    return ok;
}

bool StateFile::modify(size_t offset, size_t count, const std::function<void(uint8_t*)>& change)
{
    if (offset >= kFileSize || count > kFileSize - offset)
        return true;
    std::vector<uint8_t> bytes(count);
    lock(true);
    bool ok = rawRead(offset, bytes.data(), count);
    if (ok) {
        change(bytes.data());
        ok = rawWrite(offset, bytes.data(), count);
    }
    if (!ok)
        reportAccessFailure("update");
    unlock();
    return ok;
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
