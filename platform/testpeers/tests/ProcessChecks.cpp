/*
 * Gtest checks that a pid names no process and no unreaped child of this process.
 */
#include "ProcessChecks.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace platform::testpeers {

void expectGoneAndReaped(pid_t pid) {
    // errno is cleared before each call, so a stale value cannot satisfy the errno check.
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1) << "PID " << pid << " still exists";
    EXPECT_EQ(errno, ESRCH);
    int status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1) << "PID " << pid << " was not reaped";
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace platform::testpeers
