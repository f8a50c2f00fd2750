#pragma once

#include <sys/types.h>

namespace platform::testpeers {

// No process has this PID any more (kill(pid, 0) fails with ESRCH) and there is no child
// left to reap (waitpid fails with ECHILD).
void expectGoneAndReaped(pid_t pid);

}  // namespace platform::testpeers
