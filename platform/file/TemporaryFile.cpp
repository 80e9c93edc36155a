#include "platform/file/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace trv {
namespace {

// Room left in a file name for the temporary's dot, process, count and suffix.
constexpr std::size_t kTemporaryBaseMax = 200;
constexpr char kSuffix[] = ".part";
constexpr std::size_t kSuffixSize = sizeof kSuffix - 1;

bool AllDigits(const std::string& text, std::size_t from, std::size_t to)
{
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// A lock on the whole file, however far it grows; false with errno when it
// is held elsewhere (EAGAIN, EACCES) or the file system takes none.
bool LockWholeFile(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name still stands for the open file: not removed, not replaced.
bool NamesFile(int dirFd, const char* name, int fd)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(open, named);
}

}  // namespace

int CreateTemporaryBeside(const std::string& fileName, mode_t mode, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string base = fileName.substr(folder.size(), kTemporaryBaseMax);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A leftover of a killed process whose id came round again, or a
        // writer with the same id in another pid namespace, is passed over.
        temporary = folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + kSuffix;
        const int fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Until the lock is taken a cleaner may judge the new file a leftover:
        // it then holds its own lock on it, or has removed the name already.
        // Either way the file is left to it and the next name taken. Without
        // locks on this file system no cleaner removes anything.
        if (!LockWholeFile(fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES)) {
            ::close(fd);
            continue;
        }
        if (!NamesFile(AT_FDCWD, temporary.c_str(), fd)) {
            ::close(fd);
            continue;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool RenameTemporary(const std::string& temporary, const std::string& fileName)
{
    if (std::rename(temporary.c_str(), fileName.c_str()) == 0)
        return true;
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
}

pid_t TemporaryProcess(const std::string& name)
{
    // "." <base> "." <process> "-" <count> ".part"
    if (name.size() <= kSuffixSize + 5 || name[0] != '.' ||
        name.compare(name.size() - kSuffixSize, kSuffixSize, kSuffix) != 0)
        return 0;
    const std::size_t end = name.size() - kSuffixSize;
    const std::size_t dash = name.rfind('-', end - 1);
    if (dash == std::string::npos || !AllDigits(name, dash + 1, end))
        return 0;
    const std::size_t dot = name.rfind('.', dash);
    if (dot == std::string::npos || dot < 2 || !AllDigits(name, dot + 1, dash) || dash - dot - 1 > 9)
        return 0;
    return static_cast<pid_t>(std::stol(name.substr(dot + 1, dash - dot - 1)));
}

std::size_t RemoveStaleTemporaries(const std::string& folder)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    const uid_t me = ::geteuid();
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (TemporaryProcess(name) <= 0)
            continue;
        struct stat named {};
        if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) || named.st_uid != me)
            continue;
        // Not through a link and without waiting, should the name change
        // meanwhile; the descriptor is checked to be the file looked at.
        const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // A live writer's lock refuses ours. The name goes only while the
        // lock is held and still stands for the locked file, so a writer that
        // made the file under it a moment ago sees it gone and takes another.
        if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && LockWholeFile(fd, F_RDLCK) &&
            NamesFile(dirFd, name, fd) && ::unlinkat(dirFd, name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace trv
