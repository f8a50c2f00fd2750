#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace teleskiff {

// A program running on a pseudo-terminal of its own, as a child of this process: its output is
// read from the terminal's master side, its prompts are answered by writing there. The child is
// reaped by this object alone (the process keeps the default SIGCHLD), and signals go to it only
// while it is unreaped, so they can never reach a process that has since been given its PID.
// isRunning(), terminate() and processId() may be called from any thread; reading and writing
// from one thread at a time.
class TerminalChild {
public:
    enum class Start { Started, NoTerminal, NotExecutable };
    enum class Output { Read, Nothing, HungUp };

    TerminalChild() = default;
    // Kills and reaps a child still recorded, then closes the terminal.
    ~TerminalChild();
    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    // Starts arguments[0], searched on the PATH, with the arguments, on a new terminal. Once
    // forked the child only executes the program, or reports that it could not and exits with
    // status 1: NotExecutable then, after which the child is left to be seen ending.
    Start start(const std::vector<std::string>& arguments);

    // The child's PID while it is recorded, else 0.
    pid_t processId() const;

    // Whether the child still runs; the first time it is found ended it is reaped and forgotten.
    bool isRunning();

    // False when there is no child. Else SIGTERM and at once SIGKILL, then reaps it: true.
    bool terminate();

    // Appends what the terminal has to `output`, waiting at most `wait` for it to have something.
    // HungUp once no process holds the terminal's other side any more (the program has ended).
    Output readAvailable(std::string& output, std::chrono::milliseconds wait);

    // Writes all of `bytes` to the terminal; false when it could not.
    bool write(std::string_view bytes);

private:
    bool reapIfEnded();  // with lock_ held

    mutable std::mutex lock_;
    pid_t pid_ = 0;
    int terminal_ = -1;
};

}  // namespace teleskiff
