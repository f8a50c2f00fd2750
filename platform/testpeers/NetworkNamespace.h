#pragma once

#include "CommandResult.h"
#include "PeerProcess.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::testpeers {

// A private network namespace for one test, with only `lo` (up). Addresses and ports inside
// are the test's own, and nothing sent inside can reach a real network. Deleted on
// destruction, after the peers started through start() have been stopped. Needs root and `ip`.
class NetworkNamespace {
public:
    // Why namespaces cannot be made here (not root, no `ip`), or nothing if they can.
    static std::optional<std::string> unavailableReason();

    // Throws std::runtime_error when `ip` fails to create it or bring `lo` up.
    NetworkNamespace();
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    const std::string& name() const noexcept { return name_; }

    // The command line that runs `arguments` inside ("ip netns exec NAME ..."); `ip` execs the
    // program, so a PeerProcess started with it has the program's own PID.
    std::vector<std::string> argumentsInside(const std::vector<std::string>& arguments) const;

    // Runs a short program inside to completion.
    CommandResult run(const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // Starts a peer inside; the namespace owns it and stops it before it deletes itself.
    PeerProcess& start(PeerProcess::Options options);

    // Runs `function` in a forked child that has joined the namespace and returns the value
    // it returned (0-255, its exit code). The child cannot report test failures itself: the
    // return value is its only answer. Throws if the child cannot join, dies from a signal,
    // or is still running after the timeout (it is killed then).
    int runInside(const std::function<int()>& function,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // runInside in two halves, so that the caller can act on its side while the child works:
    // the child's PID once it has joined, and then its exit code. Every started child must be
    // finished; finishing throws as runInside does.
    pid_t startInside(const std::function<int()>& function) const;
    int finishInside(pid_t child, std::chrono::milliseconds timeout) const;

private:
    std::string name_;
    std::vector<std::unique_ptr<PeerProcess>> peers_;
};

}  // namespace platform::testpeers
