#include "platform/file/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

}  // namespace

int CreateTemporaryBeside(const std::string& fileName, mode_t mode, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string base = fileName.substr(folder.size(), kTemporaryBaseMax);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A leftover of a killed process whose id came round again is passed over.
        temporary = folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + kSuffix;
        const int fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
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
        const std::string name = entry->d_name;
        const pid_t process = TemporaryProcess(name);
        if (process <= 0)
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
            continue;
        // EPERM: the process runs under another user; only ESRCH says it is gone.
        if (::kill(process, 0) == 0 || errno != ESRCH)
            continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace trv
