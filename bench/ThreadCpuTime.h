#pragma once

#include <chrono>

namespace teleskiff {

// The processor time the calling thread has used so far, in the kernel on its behalf included.
// Benchmarks here time work with it rather than with the wall clock, so a figure and its baseline
// compare the work done, not the share of a loaded machine each thread happened to get.
std::chrono::duration<double> threadCpuTime();

}  // namespace teleskiff
