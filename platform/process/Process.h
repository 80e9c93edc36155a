#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace trv {

// Starts a program by absolute path with an argument vector: no shell, no
// PATH search, so nothing in the arguments can change what runs.
// args[0] is the program name as the child sees it. Descriptors listed in
// inheritFds stay open in the child under the same numbers. The child gets
// this process's environment plus the "NAME=value" entries of extraEnv, which
// replace variables of the same name.
// Returns 0 and the child's pid, or an errno value.
int SpawnProcess(const std::string& path, const std::vector<std::string>& args, pid_t* pid,
                 const std::vector<int>& inheritFds = {}, const std::vector<std::string>& extraEnv = {});

struct ProcessExit {
    bool exited = false;  // ended by exit(); false when a signal ended it
    int exitCode = -1;    // 0..255 when exited
    int signal = 0;       // the signal that ended it otherwise
    bool success() const { return exited && exitCode == 0; }
};

// Waits for the child without limit.
ProcessExit WaitProcess(pid_t pid);

// Reaps the child if it has ended, without waiting: true and its exit when it
// has ended (also when it is no child of ours any more, with exited false),
// false while it runs.
bool TryWaitProcess(pid_t pid, ProcessExit* exit = nullptr);

}  // namespace trv
