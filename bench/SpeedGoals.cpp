/*
 * Collects the benchmarks' speed-goal ratios into one process-wide list and prints them as a table
 * at the end. record and print share the list under one mutex. A ratio recorded again for the same
 * goal and subject replaces the earlier one. print groups the ratios by goal, in goal-name order,
 * and gives each group's median and, when the group has a bound, its worst ratio and verdict.
 */
#include "SpeedGoals.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace teleskiff {

namespace {

std::mutex& ratiosLock() {
    // A function-local static is made on first use, and that is thread-safe in C++11, so record
    // and print share one lock with no set-up order to keep.
    static std::mutex lock;
    return lock;
}

bool meets(const SpeedGoals::Ratio& ratio) {
    switch (ratio.bound) {
        case SpeedGoals::Bound::atMost:
            return ratio.value <= ratio.limit;
        case SpeedGoals::Bound::atLeast:
            return ratio.value >= ratio.limit;
        case SpeedGoals::Bound::none:
            break;
    }
    // Bound::none always counts as met.
    return true;
}

const char* verdict(const SpeedGoals::Ratio& ratio) {
    if (ratio.bound == SpeedGoals::Bound::none) return "";
    return meets(ratio) ? "met" : "MISSED";
}

std::string goalText(const SpeedGoals::Ratio& ratio) {
    if (ratio.bound == SpeedGoals::Bound::none) return "no goal, for scale";
    // For example "goal at most 1.50". snprintf cuts the text to fit 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "goal %s %.2f", ratio.bound == SpeedGoals::Bound::atMost ? "at most" : "at least",
                  ratio.limit);
    return text;
}

}  // namespace

int SpeedGoals::repetitionsFor(std::size_t streamBytes) {
    // Zero bytes would divide by zero below, so an empty stream gets one repetition.
    if (streamBytes == 0) return 1;
    // Rounds up, then clamps to 1..64. So 300000 bytes gives 4, 10000 bytes wants 100 and gets 64,
    // and 2000000 bytes gives 1.
    const std::size_t wanted = (shortestTimedStream + streamBytes - 1) / streamBytes;
    return static_cast<int>(std::clamp<std::size_t>(wanted, 1, mostRepetitions));
}

std::vector<SpeedGoals::Ratio>& SpeedGoals::ratios() {
    static std::vector<Ratio> all;
    return all;
}

// A benchmark runs several times while its iteration count is found; its last run counts.
void SpeedGoals::record(Ratio ratio) {
    const std::lock_guard guard(ratiosLock());
    std::vector<Ratio>& all = ratios();
    const auto same = std::find_if(all.begin(), all.end(), [&](const Ratio& recorded) {
        return recorded.goal == ratio.goal && recorded.subject == ratio.subject;
    });
    if (same != all.end()) {
        *same = std::move(ratio);
    } else {
        all.push_back(std::move(ratio));
    }
}

void SpeedGoals::print() {
    const std::lock_guard guard(ratiosLock());
    std::map<std::string, std::vector<const Ratio*>> byGoal;
    for (const Ratio& ratio : ratios()) byGoal[ratio.goal].push_back(&ratio);
    std::printf("\nSpeed goals (times are the connection thread's and the baseline's CPU time)\n");
    for (const auto& [goal, members] : byGoal) {
        // The group's first ratio sets the goal text and decides whether only a median line is
        // printed.
        const Ratio& first = *members.front();
        std::printf("\n%s, %s\n", goal.c_str(), goalText(first).c_str());
        std::vector<double> counted;
        const Ratio* worst = nullptr;
        for (const Ratio* ratio : members) {
            char repeated[32] = "";
            // The repetition count is shown only when a pass decodes the stream more than once.
            if (ratio->repetitions > 1) std::snprintf(repeated, sizeof repeated, "(%d times a pass)", ratio->repetitions);
            std::printf("  %-36s %8.3f  %-6s engine %9.3f ms, baseline %9.3f ms %s\n", ratio->subject.c_str(),
                        ratio->value, verdict(*ratio), 1000 * ratio->engineSeconds,
                        1000 * ratio->baselineSeconds, repeated);
            counted.push_back(ratio->value);
            // The worst ratio is the highest value under atMost and the lowest value otherwise.
            const bool worse = worst == nullptr || (ratio->bound == Bound::atMost ? ratio->value > worst->value
                                                                                   : ratio->value < worst->value);
            if (worse) worst = ratio;
        }
        if (counted.empty()) continue;
        std::sort(counted.begin(), counted.end());
        // With an even count this takes the upper middle: of four values, the third smallest.
        const double median = counted[counted.size() / 2];
        if (first.bound == Bound::none) {
            std::printf("  median %.3f\n", median);
            continue;
        }
        std::printf("  median %.3f, worst %.3f (%s): %s\n", median, worst->value, worst->subject.c_str(),
                    meets(*worst) ? "goal met" : "goal MISSED");
    }
}

}  // namespace teleskiff
