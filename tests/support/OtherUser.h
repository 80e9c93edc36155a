#pragma once
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Multi-user cases run as root, with children that drop to other uids.
inline bool IsRoot()
{
    return geteuid() == 0;
}

inline const char* kNotRoot = "needs root: its children drop to two other uids with setresuid";

// Two uids no account uses, distinct per test process so parallel test
// programs never share a user's objects (so take them in the parent: a
// child has another pid).
inline uid_t OtherUid(int which)
{
    return uid_t(3000000000u + unsigned(getpid()) * 2u + unsigned(which));
}

// Drops this (forked) process to uid for good, group likewise; false when
// that fails.
inline bool BecomeUser(uid_t uid)
{
    return setgroups(0, nullptr) == 0 && setresgid(gid_t(uid), gid_t(uid), gid_t(uid)) == 0 &&
           setresuid(uid, uid, uid) == 0;
}

// Runs fn in a forked child that has dropped to uid; its exit status, 125
// when the drop failed, or 128 + the signal that ended it.
template <typename Fn>
int AsUser(uid_t uid, Fn fn)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(BecomeUser(uid) ? fn() : 125);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
