#pragma once

#include "ReadLoopReplay.h"
#include "RecordingWorkload.h"
#include "RfbStreamSummary.h"
#include "SessionRecordingRun.h"

#include <string>

namespace teleskiff {

// The recordings the benchmarks replay, made when a benchmark first asks for one: each server's
// standard takes of a workload, as long as the workload asks, in the engine's 32-bit format,
// recorded into a temporary folder that goes when the program ends.
class RecordedSessions {
public:
    struct Take {
        std::string problem;  // why there is no recording (a program missing, a failure), or empty
        ReplayStream replay;
        RfbStreamSummary summary;
    };

    static const Take& take(SessionRecordingRun::Server server, RecordingWorkload::Kind workload,
                            const std::string& takeName);
};

}  // namespace teleskiff
