#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace platform::testpeers {

// Wait status used when the child was reaped by someone else (SIGCHLD ignored) and its real
// status is lost.
inline constexpr int unknownWaitStatus = -1;

// Reaps the child if it exits within the timeout: its wait status, or nothing if it still runs.
std::optional<int> waitForChildExit(pid_t pid, std::chrono::milliseconds timeout);

// SIGTERM to this PID only, up to `grace` for it to exit, then SIGKILL; always reaps.
// Returns the wait status.
int stopChild(pid_t pid, std::chrono::milliseconds grace);

}  // namespace platform::testpeers
