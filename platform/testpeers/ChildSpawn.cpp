/*
 * Turns a SpawnRequest into posix_spawn file actions and attributes. The output and passed
 * descriptors are first copied above every number the child will use. The child then gets
 * /dev/null on stdin, the output on stdout and stderr, and the passed descriptor at its number,
 * and everything else is closed. Signals are reset in a process group of its own, and the
 * environment is ours with the extras replacing same-named variables. Each step throws
 * std::system_error on failure, and guards destroy the spawn objects on every path out.
 */
#include "ChildSpawn.h"

#include "UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

// POSIX provides the process environment through this variable without declaring it in a header.
extern char** environ;

namespace platform::testpeers {

namespace {

// The child's stdin, stdout and stderr take 0 to 2, so 3 is the first number left for a passed
// descriptor.
constexpr int firstFdAfterStandardStreams = 3;

// The posix_spawn functions return an error number instead of setting errno, so the result itself
// becomes the error code.
void check(int result, const std::string& what) {
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), what);
    }
}

// Moves a descriptor above every number the child's file actions write to, so no dup2 can
// overwrite a source that a later action still needs.
UniqueFd copyAbove(int fd, int lowest) {
    // F_DUPFD_CLOEXEC takes the lowest free number at or above `lowest`, and close-on-exec keeps
    // the copy itself out of the child. For example, if the passed descriptor were our fd 1, the
    // dup2 onto stdout would replace it before it reached its own number; the copy at 6 or more
    // survives.
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, lowest));
    if (!copy.valid()) {
        throw std::system_error(errno, std::generic_category(), "fcntl F_DUPFD_CLOEXEC");
    }
    return copy;
}

// "PATH=/bin" gives "PATH"; text without '=' is taken whole as the name.
std::string variableName(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

// Keeps our variables in their order, drops each one an extra names, then appends the extras in
// their given order.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string assignment(*entry);
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& added) {
            return variableName(added) == variableName(assignment);
        });
        if (!replaced) {
            merged.push_back(assignment);
        }
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers refer into `strings`, which must stay alive and unresized until the spawn; the
// trailing null ends the array as argv and envp require.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// File actions run in the order added: the standard streams first, then the passed descriptor,
// then the closing of the rest.
void arrangeDescriptors(posix_spawn_file_actions_t* actions, int outputFd, int passedFd, int passedFdNumber) {
    check(::posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0), "stdin");
    check(::posix_spawn_file_actions_adddup2(actions, outputFd, STDOUT_FILENO), "stdout");
    check(::posix_spawn_file_actions_adddup2(actions, outputFd, STDERR_FILENO), "stderr");
    int closeFrom = firstFdAfterStandardStreams;
    if (passedFd >= 0) {
        check(::posix_spawn_file_actions_adddup2(actions, passedFd, passedFdNumber), "passed fd");
        // closefrom can only start above the passed number, so the numbers below it are closed one
        // by one; with number 5, 3 and 4 are closed here and closefrom begins at 6.
        for (int fd = firstFdAfterStandardStreams; fd < passedFdNumber; ++fd) {
            check(::posix_spawn_file_actions_addclose(actions, fd), "close");
        }
        closeFrom = passedFdNumber + 1;
    }
    // Whatever else the test process holds (sockets, pipes opened without close-on-exec by
    // other code) must not leak into the peer, where it would keep connections half-open.
    check(::posix_spawn_file_actions_addclosefrom_np(actions, closeFrom), "closefrom");
}

// Every catchable signal returns to its default action in the child, with SIGKILL and SIGSTOP left
// out because their handling cannot be changed. Nothing stays blocked that the test thread had
// blocked.
void resetSignals(posix_spawnattr_t* attributes) {
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigdelset(&all, SIGKILL);
    ::sigdelset(&all, SIGSTOP);
    ::sigemptyset(&none);
    check(::posix_spawnattr_setsigdefault(attributes, &all), "sigdefault");
    check(::posix_spawnattr_setsigmask(attributes, &none), "sigmask");
    // Its own process group: a Ctrl-C in the terminal running the tests reaches the test
    // process only, which then stops the peer itself.
    check(::posix_spawnattr_setpgroup(attributes, 0), "pgroup");
    // The spawn applies these attributes only when their flags are set.
    check(::posix_spawnattr_setflags(attributes,
                                     POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP),
          "flags");
}

}  // namespace

pid_t spawnChild(const SpawnRequest& request) {
    if (request.arguments.empty()) {
        throw std::invalid_argument("spawnChild: no program given");
    }
    if (request.passedFd >= 0 && request.passedFdNumber < firstFdAfterStandardStreams) {
        throw std::invalid_argument("spawnChild: a passed descriptor needs a number of 3 or more");
    }
    // Without a passed descriptor (number -1) this is 3; with number 5 it is 6.
    const int lowestFree = std::max(firstFdAfterStandardStreams, request.passedFdNumber + 1);
    const UniqueFd output = copyAbove(request.outputFd, lowestFree);
    const UniqueFd passed = request.passedFd >= 0 ? copyAbove(request.passedFd, lowestFree) : UniqueFd();

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // Destroys the file actions even when a later check throws.
    const std::unique_ptr<posix_spawn_file_actions_t, void (*)(posix_spawn_file_actions_t*)> actionsGuard(
        &actions, [](posix_spawn_file_actions_t* used) { ::posix_spawn_file_actions_destroy(used); });
    arrangeDescriptors(&actions, output.get(), passed.get(), request.passedFdNumber);
    if (!request.workingDirectory.empty()) {
        check(::posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str()), "chdir");
    }
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    const std::unique_ptr<posix_spawnattr_t, void (*)(posix_spawnattr_t*)> attributesGuard(
        &attributes, [](posix_spawnattr_t* used) { ::posix_spawnattr_destroy(used); });
    resetSignals(&attributes);

    // The argument copy is mutable because pointersTo needs non-const char pointers into it.
    auto arguments = request.arguments;
    auto environment = mergedEnvironment(request.extraEnvironment);
    auto argumentPointers = pointersTo(arguments);
    auto environmentPointers = pointersTo(environment);
    pid_t pid = -1;
    // posix_spawnp looks arguments[0] up on PATH. On return, our copies in `output` and `passed`
    // close, and the child keeps its own.
    check(::posix_spawnp(&pid, arguments.front().c_str(), &actions, &attributes, argumentPointers.data(),
                         environmentPointers.data()),
          "cannot start " + request.arguments.front());
    return pid;
}

}  // namespace platform::testpeers
