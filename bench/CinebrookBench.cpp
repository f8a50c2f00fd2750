/*
 * Shared setup and helpers for the benchmark programs. The process gets one temporary scratch
 * folder, and the data and preferences folders are pointed into it. Test movies are made with
 * ffmpeg argument lists, and a runner throws when the command fails. Benchmarks report p50 and p95
 * as nearest-rank counters. runBenchmarks must run first, because it sets the environment and
 * creates the Qt application every benchmark relies on.
 */
#include "CinebrookBench.h"

#include "CommandResult.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

QTemporaryDir& CinebrookBench::scratch() {
    static QTemporaryDir folder;
    return folder;
}

std::string CinebrookBench::scratchPath(const QString& name) { return scratch().filePath(name).toStdString(); }

std::vector<std::string> CinebrookBench::ffmpegFromTestSource(const std::string& source) {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source};
}

std::vector<std::string> CinebrookBench::h264Arguments() {
    return {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
}

void CinebrookBench::runOrThrow(const std::vector<std::string>& arguments) {
    // Making a long 1080p movie takes a while on a loaded machine.
    const auto result = platform::testpeers::runCommand(arguments, std::chrono::minutes(5));
    // A nonzero exit status throws, so a benchmark never measures a movie that was not made.
    if (result.exitStatus != 0) throw std::runtime_error(arguments.front() + " failed: " + result.output);
}

double CinebrookBench::nearestRankPercentile(std::vector<double> samples, double percent) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // The rank is ceil(percent/100 × n), at least 1: for 20 samples, 95 gives rank 19 (index 18),
    // and 100 gives the largest.
    const auto rank = static_cast<std::size_t>(std::max(1.0, std::ceil(percent / 100.0 * static_cast<double>(samples.size()))));
    // The min keeps a percent above 100 inside the vector.
    return samples[std::min(rank, samples.size()) - 1];
}

void CinebrookBench::countPercentiles(benchmark::State& state, const std::vector<double>& samplesMs) {
    state.counters["p50_ms"] = nearestRankPercentile(samplesMs, 50);
    state.counters["p95_ms"] = nearestRankPercentile(samplesMs, 95);
}

int CinebrookBench::runBenchmarks(int argc, char** argv, Application application,
                                  const std::function<void()>& beforeRunning) {
    // With no scratch folder the program exits before touching the environment, so nothing is
    // written to the user's folders.
    if (!scratch().isValid()) return 1;
    // The store, thumbnails and preferences live in the scratch folder, not the user's.
    ::setenv("XDG_DATA_HOME", scratchPath(QStringLiteral("data")).c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", scratchPath(QStringLiteral("config")).c_str(), 1);
    std::unique_ptr<QCoreApplication> app;
    if (application == Application::Widgets) {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // beforeRunning runs once the application exists and the scratch folders are in place.
    if (beforeRunning) beforeRunning();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
