#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace teleskiff {

// The ratios the decoders' speed goals are stated in, collected while the benchmarks run (each
// a replay's time over its baseline's, or the other way round, both from the same run) and
// printed as one table at the end, with whether each meets its goal.
class SpeedGoals {
public:
    // `none`: a ratio listed for scale, with no goal to meet.
    enum class Bound { atMost, atLeast, none };

    struct Ratio {
        std::string goal;     // what is compared, e.g. "ZRLE / inflate of its payloads"
        std::string subject;  // which stream, e.g. "xvnc/text/zrle"
        double value;
        double limit;
        Bound bound;
        std::size_t streamBytes;  // 0 for generated streams, which are always long enough
        double engineSeconds = 0;    // the read loop's median CPU time per pass
        double baselineSeconds = 0;  // the baseline's, over the same bytes
    };

    static void record(Ratio ratio);
    // Recorded streams shorter than this are listed but too short to time: they do not count.
    static constexpr std::size_t shortestTimedStream = 1000000;
    // Every ratio grouped by goal, with the median and worst of those that count.
    static void print();

private:
    static std::vector<Ratio>& ratios();
};

}  // namespace teleskiff
