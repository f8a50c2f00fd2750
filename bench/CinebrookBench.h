#pragma once

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

class QTemporaryDir;

// What Cinebrook's benchmark programs share: one scratch folder per run that stands in for the
// user's data and preferences folders, the movies they make with ffmpeg's test sources, their
// percentile counters, and a main that sets all that up before running the benchmarks.
class CinebrookBench {
public:
    enum class Application { Core, Widgets };

    // Made at first use, removed when the program ends.
    static QTemporaryDir& scratch();
    static std::string scratchPath(const QString& name);

    // The arguments that start ffmpeg quietly on one lavfi source, overwriting the output;
    // h264Arguments() encodes the result as most movies are.
    static std::vector<std::string> ffmpegFromTestSource(const std::string& source);
    static std::vector<std::string> h264Arguments();
    // Throws std::runtime_error with the program's output when it fails.
    static void runOrThrow(const std::vector<std::string>& arguments);

    // The nearest-rank percentile (percent in 1..100); 0 for no samples.
    static double nearestRankPercentile(std::vector<double> samples, double percent);
    // "p50_ms" and "p95_ms" of the samples, as the counters of the benchmark.
    static void countPercentiles(benchmark::State& state, const std::vector<double>& samplesMs);

    // Points the data and preferences folders into the scratch folder, makes the application
    // (Widgets on the offscreen platform unless QT_QPA_PLATFORM says otherwise), calls
    // beforeRunning (Cinebrook's default preferences, say) and runs the benchmarks named on the
    // command line. The exit status of the program.
    static int runBenchmarks(int argc, char** argv, Application application,
                             const std::function<void()>& beforeRunning = {});
};
