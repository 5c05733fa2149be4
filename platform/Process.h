#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kesmo {

// A child process's exit status and output. The child is killed at the time limit.
struct ChildRun {
    int status = -1;
    bool timedOut = false;
    std::string out, err;
};
// Runs `program` with `args`, collecting what it writes to its output and error streams. A
// child killed at the limit (or by a signal) has 128 plus the signal's number as its status.
ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit);

// The file of the running program, or empty when the system cannot say.
std::filesystem::path ownProgram();

} // namespace kesmo
