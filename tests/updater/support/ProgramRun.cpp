#include "tests/updater/support/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

extern char** environ;

namespace trv::upd::test {

ProgramOutcome RunProgram(const std::string& exe, const std::vector<std::string>& args, std::chrono::milliseconds limit)
{
    ProgramOutcome o;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return o;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return o;
    }
    std::vector<std::string> all = {exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    // Both streams at once, so a child that fills one is never stuck on it;
    // with a limit also the child's end, as it may close its streams and go on.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int exitFd = spawned == 0 && limit.count() > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {exitFd, POLLIN, 0}};
    std::string* into[2] = {&o.out, &o.err};
    int open = spawned == 0 ? 2 : 0;
    bool ended = exitFd < 0;
    while (open > 0 || !ended) {
        int wait = -1;
        if (limit.count() > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                kill(pid, SIGKILL);
                o.killed = true;
                break;
            }
            wait = static_cast<int>(left.count());
        }
        if (poll(fds, 3, wait) < 0)
            break;
        if (fds[2].fd >= 0 && fds[2].revents) {
            fds[2].fd = -1;
            ended = true;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<size_t>(n));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    close(out[0]);
    close(err[0]);
    if (exitFd >= 0)
        close(exitFd);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        o.exitStatus = WEXITSTATUS(status);
    return o;
}

}  // namespace trv::upd::test
