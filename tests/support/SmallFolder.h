#pragma once
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateShm.h"

namespace testsupport {

// The status of a child that could not have the folder; the reason is on
// its stderr.
inline constexpr int kNoSmallFolder = 123;
inline const char* kNoSmallFolderWhy = "mounting a tmpfs in a mount namespace of its own is not permitted here";

// Runs fn in a forked child in a mount namespace of its own, where the
// existing folder `where` is a tmpfs of sizeKiB kilobytes, mode 0700 and the
// caller's: a folder that fills up, as a small runtime folder or a /dev/shm
// another user filled does. fn's status as InChild gives it, or
// kNoSmallFolder when the machine does not permit the mount.
template <typename Fn>
int WithSmallFolder(const std::string& where, int sizeKiB, Fn fn)
{
    return InChild([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return kNoSmallFolder;
        const std::string options = "size=" + std::to_string(sizeKiB) + "k,mode=0700,uid=" + std::to_string(geteuid()) +
                                    ",gid=" + std::to_string(getegid());
        if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return kNoSmallFolder;
        return fn();
    });
}

// Fills the folder's filesystem with a file of its own until at most
// leaveBytes are free; false when it cannot.
inline bool FillLeaving(const std::string& folder, unsigned long leaveBytes)
{
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0)
        return false;
    const unsigned long freeBytes = fs.f_bavail * fs.f_frsize;
    if (freeBytes <= leaveBytes)
        return true;
    const int fd = ::open((folder + "/filler").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool filled = posix_fallocate(fd, 0, off_t(freeBytes - leaveBytes)) == 0;
    ::close(fd);
    return filled;
}

}  // namespace testsupport
