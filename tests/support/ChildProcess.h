#pragma once
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Called first in a child that the test stops (SIGSTOP): it goes into a
// process group of its own. When the test run's group loses its last link
// to its session (the shell that started the run ends), the kernel hangs up
// every stopped process of that group (SIGHUP, then SIGCONT), which would end
// the child in the middle of its test. Its own group keeps its link through
// the test process, and is hung up once that is gone.
inline void OwnProcessGroup()
{
    setpgid(0, 0);
}

// Runs fn in a forked child and returns its exit status, or 128 + the signal
// that ended it. The child never returns into the test framework.
template <typename Fn>
int InChild(Fn fn)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs fn in a forked child that is the first process of a pid namespace of
// its own, as in a sandboxed desktop program or a container: its process ids
// mean nothing outside, and outside ids nothing in it. Its status as InChild
// gives it, or kNoPidNamespace when the machine does not permit one.
inline constexpr int kNoPidNamespace = 124;
inline const char* kNoPidNamespaceWhy = "unshare(CLONE_NEWPID) is not permitted here";

template <typename Fn>
int InNewPidNamespace(Fn fn)
{
    return InChild([&] {
        if (unshare(CLONE_NEWPID) != 0)
            return kNoPidNamespace;
        return InChild(fn);  // its first child is process 1 there
    });
}

}  // namespace testsupport
