#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace trv::console {

// The analyser's size argument: "$" and eight upper-case hexadecimal digits.
std::string AnalyserSizeArgument(uint64_t blockSize);

// The analyser processes the console started. Each one is reaped once it
// ends, also after it has released the block and the export no longer waits
// for it, so none is left as a zombie.
class AnalyserChildren {
public:
    // Starts the analyser as {path, "-s", "$XXXXXXXX"}; 0 and its pid, or an errno value.
    int Start(const std::string& path, uint64_t blockSize, pid_t* pid);
    // Reaps every child that has ended; true when pid is no longer running.
    bool Ended(pid_t pid);
    void ReapEnded();
    // Children still running.
    size_t Running() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

}  // namespace trv::console
