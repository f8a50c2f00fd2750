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
        int repetitions;             // how many times a pass decodes the stream (and the baseline does its work)
        double engineSeconds = 0;    // the read loop's median CPU time per pass
        double baselineSeconds = 0;  // the baseline's, over the same bytes
    };

    static void record(Ratio ratio);
    // A recording shorter than this is decoded (and its baselines run) as many times over in
    // each pass as it takes to reach this many bytes, each decoding on a fresh engine.
    // The decodings of a recording of little more than one screenful (a still desktop, a solid
    // colour) each write the whole framebuffer, and each takes long enough to time: this many
    // are plenty.
    static constexpr std::size_t shortestTimedStream = 1000000;
    static constexpr std::size_t mostRepetitions = 64;
    static int repetitionsFor(std::size_t streamBytes);
    // Every ratio grouped by goal, with the median and worst of those that count.
    static void print();

private:
    static std::vector<Ratio>& ratios();
};

}  // namespace teleskiff
