#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace trv::upd::test {

struct ProgramOutcome {
    int exitStatus = -1;  // -1 when the program did not end with exit()
    std::string out;
    std::string err;
    bool killed = false;  // still running at the limit, so ended with SIGKILL
};

// Runs a program with arguments and the test's environment and collects
// both of its output streams. A child still running after `limit` (0: none)
// is killed: a safety bound for a child that may hang, not a timing check.
ProgramOutcome RunProgram(const std::string& exe, const std::vector<std::string>& args,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(0));

}  // namespace trv::upd::test
