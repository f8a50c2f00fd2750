/*
 * Reads the thread CPU clock with clock_gettime and sums its seconds and nanoseconds into one
 * double duration.
 */
#include "ThreadCpuTime.h"

#include <time.h>

namespace teleskiff {

std::chrono::duration<double> threadCpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace teleskiff
