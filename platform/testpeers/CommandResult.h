#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform::testpeers {

struct CommandResult {
    int exitStatus = -1;  // the exit code, or 128 + signal number like a shell reports it
    std::string output;   // stdout and stderr interleaved as written
};

// Runs a short helper program (`ip`, `ssh-keygen`, ...) to completion without a shell.
// Throws std::system_error if it cannot start, std::runtime_error (after killing it) if it
// has not finished within the timeout.
CommandResult runCommand(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace platform::testpeers
