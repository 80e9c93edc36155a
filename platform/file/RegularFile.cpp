#include "platform/file/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace trv {

int OpenRegularFile(const std::string& path, FileRefusal& refusal, int flags, mode_t mode)
{
    refusal = FileRefusal::None;
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        refusal = FileRefusal::CannotOpen;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        refusal = FileRefusal::CannotOpen;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        refusal = FileRefusal::NotRegular;
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string NotRegularFileText(const std::string& path)
{
    return "'" + path + "' is not a regular file";
}

std::string SystemErrorText(int error)
{
    return std::generic_category().message(error);
}

}  // namespace trv
