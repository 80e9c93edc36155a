#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace testsupport {

// Gives this process and its children a /dev/shm of their own: a fresh tmpfs
// of `size` (as mount's size= option takes it) in a mount namespace of their
// own. A test may then fill the folder, or plant files under the fixed names
// outside programs use, without touching anyone else's. A mount namespace
// belongs to a thread, so call this while the process has only one: in a
// forked child or before main. Empty when done, else why not (the reason a
// test skips with).
// The same for any folder `where` (it must exist), with mount's tmpfs options.
inline std::string PrivateTmpfs(const std::string& where, const std::string& options)
{
    if (geteuid() != 0)
        return "needs root: mounts a tmpfs of its own at " + where + " in a private mount namespace";
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("no private mount namespace here: unshare: ") + std::strerror(errno);
    // Nothing mounted from here on may reach the machine's own mount table.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("no private mount namespace here: ") + std::strerror(errno);
    if (mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return "cannot mount a tmpfs at " + where + ": " + std::strerror(errno);
    return {};
}

inline std::string PrivateShm(const char* size)
{
    return PrivateTmpfs("/dev/shm", std::string("size=") + size + ",mode=1777");
}

// What InPrivateShm's child did: the text fn returned, or why the child had
// no /dev/shm of its own; its exit status (128 + the signal that ended it).
struct PrivateShmRun {
    std::string skip;
    std::string text;
    int status = -1;
};

// Runs fn (returning a std::string) in a forked child with a /dev/shm of
// `size` of its own.
template <typename Fn>
PrivateShmRun InPrivateShm(const char* size, Fn fn)
{
    PrivateShmRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        run.skip = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        run.skip = std::string("fork: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return run;
    }
    if (pid == 0) {
        close(out[0]);
        const std::string why = PrivateShm(size);
        const std::string text = why.empty() ? "+" + std::string(fn()) : "-" + why;
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(out[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        _exit(0);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!text.empty() && text[0] == '-')
        run.skip = text.substr(1);
    else if (!text.empty())
        run.text = text.substr(1);
    return run;
}

}  // namespace testsupport
