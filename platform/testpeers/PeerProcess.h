#pragma once

#include "UniqueFd.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::testpeers {

// One peer program started for a test (an X server, sshd, stunnel, a daemon in a namespace).
// Started without a shell, in its own process group, with stdin from /dev/null and stdout
// and stderr appended to a log file. Stopped by its own PID only: SIGTERM, a grace period,
// then SIGKILL, and always reaped. The destructor stops it.
class PeerProcess {
public:
    struct Options {
        std::vector<std::string> arguments{};         // arguments[0] is looked up on the test's PATH
        std::vector<std::string> extraEnvironment{};  // "NAME=value", added to or replacing ours
        std::filesystem::path workingDirectory{};     // empty: the test's own
        std::filesystem::path logFile{};              // required; created or appended to
        // 3 or more: the child gets the write end of a pipe as this descriptor number, for
        // programs that report a line through it (X servers' "-displayfd N").
        int reportFdNumber = -1;
    };

    static constexpr std::chrono::milliseconds defaultStopGrace{3000};

    // Throws std::system_error when the program cannot be started (for example not installed).
    explicit PeerProcess(const Options& options);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    pid_t pid() const noexcept { return pid_; }
    const std::filesystem::path& logFile() const noexcept { return logFile_; }

    // Reaps the process if it has exited, so the answer is current.
    bool isRunning();

    // Reads the first line the program writes to the report descriptor and parses it as a
    // number. Nothing if the line is not a number, the program closes the descriptor (for
    // example by exiting) first, or the timeout passes.
    std::optional<int> readReportedNumber(std::chrono::milliseconds timeout);

    // SIGTERM, up to `grace` to exit, then SIGKILL; reaps. Does nothing once reaped.
    void stop(std::chrono::milliseconds grace = defaultStopGrace);

    // The wait status (as from waitpid) once the process has been reaped.
    std::optional<int> waitStatus() const noexcept { return waitStatus_; }

    // Everything the program has written so far, for failure messages.
    std::string logText() const;

private:
    std::filesystem::path logFile_;
    UniqueFd reportReadEnd_;
    pid_t pid_ = -1;
    std::optional<int> waitStatus_;
};

}  // namespace platform::testpeers
