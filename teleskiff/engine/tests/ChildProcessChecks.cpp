/*
 * Inspects this process's children: isGone asks waitpid, childSignalIsDefault reads the SIGCHLD
 * disposition, and childrenNamed scans /proc for processes whose parent is this one.
 */
#include "ChildProcessChecks.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace teleskiff {

bool ChildProcessChecks::isGone(pid_t pid) {
    errno = 0;
    // errno is cleared first so that a leftover ECHILD cannot count, and pid > 0 excludes
    // waitpid's process-group and any-child forms. A zombie is reaped by this call, which then
    // returns false; only the next call reports it gone.
    return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

bool ChildProcessChecks::childSignalIsDefault() {
    struct sigaction current{};
    // SIG_IGN or SA_NOCLDWAIT would let the kernel reap ended children itself, leaving no zombie
    // for the starter to wait on.
    return ::sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
           (current.sa_flags & SA_NOCLDWAIT) == 0;
}

// "/proc/PID/stat" reads "PID (COMMAND) STATE PPID ...", and the command may hold blanks and
// parentheses, so the fields after it are found from its last ')'.
std::vector<pid_t> ChildProcessChecks::childrenNamed(const std::string& name) {
    std::vector<pid_t> children;
    const std::string ownPid = std::to_string(::getpid());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stream(entry.path() / "stat");
        std::string stat;
        if (!std::getline(stream, stat)) continue;
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        std::string parent;
        rest >> state >> parent;
        // For "42 (a) b) Z 7 ...", the last ')' gives name "a) b", state Z and parent 7. Entries
        // that cannot be opened or parsed, such as non-process files, are skipped.
        if (parent == ownPid && stat.substr(open + 1, close - open - 1) == name) {
            children.push_back(static_cast<pid_t>(std::stol(stat.substr(0, open))));
        }
    }
    return children;
}

}  // namespace teleskiff
