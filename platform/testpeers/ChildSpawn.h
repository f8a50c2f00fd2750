#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform::testpeers {

struct SpawnRequest {
    std::vector<std::string> arguments{};         // arguments[0] is looked up on PATH; no shell
    std::vector<std::string> extraEnvironment{};  // "NAME=value", added to or replacing ours
    std::filesystem::path workingDirectory{};     // empty: the test's own
    int outputFd = -1;                            // becomes the child's stdout and stderr
    int passedFd = -1;                            // optional: handed to the child ...
    int passedFdNumber = -1;                      // ... as this descriptor number (3 or more)
};

// Starts the program and returns once it has been exec'd; throws std::system_error when it
// cannot be (missing program, bad working directory). The child reads /dev/null, inherits
// no other descriptor of ours, leads a process group of its own and starts with default
// signal handling and an empty signal mask.
pid_t spawnChild(const SpawnRequest& request);

}  // namespace platform::testpeers
