#pragma once
#include <string>
#include <vector>

namespace trv::upd::test {

struct ProgramOutcome {
    int exitStatus = -1;  // -1 when the program did not end with exit()
    std::string out;
    std::string err;
};

// Runs a program with arguments and the test's environment and collects
// both of its output streams.
ProgramOutcome RunProgram(const std::string& exe, const std::vector<std::string>& args);

}  // namespace trv::upd::test
