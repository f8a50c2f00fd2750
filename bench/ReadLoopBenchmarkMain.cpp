// teleskiff_readloop_benchmark: the usual table of every benchmark, then the speed goals' ratios.
//
// Freed memory stays with the program for its next allocation, as a long session keeps reusing
// its one framebuffer: every pass makes a new engine, and with fresh pages each time the passes
// would time how fast the machine hands out new memory (on a virtual machine, many times the
// decoding itself) rather than the decoding.

#include "RecordedSessionBenchmarks.h"
#include "SpeedGoals.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

int main(int argc, char** argv) {
    constexpr int keepEverything = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, keepEverything);
    mallopt(M_TRIM_THRESHOLD, keepEverything);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    teleskiff::registerRecordedSessionBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    teleskiff::SpeedGoals::print();
    benchmark::Shutdown();
    return 0;
}
