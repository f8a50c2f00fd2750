#pragma once

namespace prefloom::testing {

// Keeps tests that start a process named like the browser apart from tests that must not see
// one, across test processes run in parallel: the first hold it exclusively, the others
// shared. Blocks until it is granted.
class ProcessListLock {
public:
    enum class Mode { Shared, Exclusive };

    explicit ProcessListLock(Mode mode);
    ~ProcessListLock();
    ProcessListLock(const ProcessListLock&) = delete;
    ProcessListLock& operator=(const ProcessListLock&) = delete;

private:
    int fd_;
};

}  // namespace prefloom::testing
