#include "platform/process/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>

extern char** environ;

namespace trv {

int SpawnProcess(const std::string& path, const std::vector<std::string>& args, pid_t* pid,
                 const std::vector<int>& inheritFds, const std::vector<std::string>& extraEnv)
{
    if (path.empty() || path[0] != '/' || pid == nullptr)
        return EINVAL;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Duplicating a descriptor onto itself clears its close-on-exec flag.
    for (int fd : inheritFds)
        posix_spawn_file_actions_adddup2(&actions, fd, fd);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& x : extraEnv)
            replaced = replaced || entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1);
        if (!replaced)
            envp.push_back(*e);
    }
    for (const std::string& x : extraEnv)
        envp.push_back(const_cast<char*>(x.c_str()));
    envp.push_back(nullptr);
    int rc = posix_spawn(pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

namespace {

ProcessExit ExitOf(int status)
{
    ProcessExit result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace

ProcessExit WaitProcess(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid)
        return {};
    return ExitOf(status);
}

bool TryWaitProcess(pid_t pid, ProcessExit* exit)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    if (exit)
        *exit = r == pid ? ExitOf(status) : ProcessExit{};
    return true;
}

}  // namespace trv
