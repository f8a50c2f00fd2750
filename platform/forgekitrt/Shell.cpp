/*
 * Runs one command line synchronously through /bin/sh by posix_spawn. The command's output and
 * error streams go into one pipe, which execute() reads to its end before waiting for the child.
 * The child's exit status is then decoded into errorCode. The child sees this process's
 * environment, with the program's folder added after PATH's folders. A failure before the child
 * exists leaves an empty result and 127.
 */
#include "Shell.h"

#include "Application.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace forgekit {

namespace {

// sh uses the same code for a command it cannot find, so both cases report 127.
constexpr int shellNotStarted = 127;

std::string programFolder() {
    const Application* application = Application::current();
    // Empty when no Application exists; PATH then gets nothing added.
    return application ? application->executableFile().parent().path().string() : std::string();
}

// Ours, with the program's folder after every folder of PATH.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> variables;
    std::string path = "PATH=";
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "PATH=", 5) == 0)
            path = *entry;
        else
            variables.emplace_back(*entry);
    }
    const std::string folder = programFolder();
    // PATH=/usr/bin with folder /opt/app becomes PATH=/usr/bin:/opt/app; an absent or empty PATH
    // stays 5 characters long, so no colon is added: PATH=/opt/app.
    if (!folder.empty()) path += (path.size() > 5 ? ":" : "") + folder;
    variables.push_back(path);
    return variables;
}

// The pointers point into the strings' buffers, so `texts` must outlive the result and stay
// unchanged; the final null ends the argv or envp list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string readUntilEnd(int fd) {
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // Zero is end of file, reached once every write end is closed; any other error also ends
        // reading, keeping what was read.
        if (count <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

int exitStatusOf(pid_t child) {
    int status = 0;
    // Retried when a signal interrupts the wait; any other failure reports 127.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return shellNotStarted;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by signal 9 reports 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return shellNotStarted;
}

// The child's output goes to `outputFd`; it reads /dev/null and inherits no other descriptor.
pid_t startShell(const std::string& commandLine, int outputFd) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::vector<std::string> arguments = {"sh", "-c", commandLine};
    std::vector<std::string> environment = childEnvironment();
    pid_t child = -1;
    const int failed = ::posix_spawn(&child, "/bin/sh", &actions, nullptr, pointersTo(arguments).data(),
                                     pointersTo(environment).data());
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno; any nonzero value means no
    // child exists.
    return failed ? -1 : child;
}

}  // namespace

int Shell::mode() const { return mode_; }

void Shell::setMode(int mode) {
    // Only mode 0 is accepted; the stored mode stays unchanged on a throw.
    if (mode != synchronousMode) throw std::invalid_argument("Shell: only the synchronous mode 0 is offered");
    mode_ = mode;
}

void Shell::execute(const QString& commandLine) {
    result_.clear();
    // Set before anything can fail, so each early return leaves an empty result and 127.
    errorCode_ = shellNotStarted;
    int ends[2];
    // Close-on-exec keeps both pipe ends out of other processes; the child still gets the write
    // end, because dup2 clears the flag on the new descriptor.
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    const pid_t child = startShell(commandLine.toStdString(), ends[1]);
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return;
    }
    // Reading everything before waiting keeps the child from blocking on a full pipe while the
    // parent waits for it to exit.
    const std::string output = readUntilEnd(ends[0]);
    ::close(ends[0]);
    errorCode_ = exitStatusOf(child);
    // fromStdString decodes the bytes as UTF-8.
    result_ = QString::fromStdString(output);
}

const QString& Shell::result() const { return result_; }

int Shell::errorCode() const { return errorCode_; }

}  // namespace forgekit
