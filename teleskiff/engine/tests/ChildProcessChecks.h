#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace teleskiff {

// Process checks for code that starts children of this process.
class ChildProcessChecks {
public:
    // True when no child of ours has this PID any more: it is neither running nor left unreaped
    // as a zombie. Only for a PID nobody else will reap from now on.
    static bool isGone(pid_t pid);

    // True while SIGCHLD keeps its default handling, so ended children wait to be reaped by
    // whoever started them.
    static bool childSignalIsDefault();

    // This process's children, zombies included, whose command name is `name`.
    static std::vector<pid_t> childrenNamed(const std::string& name);
};

}  // namespace teleskiff
