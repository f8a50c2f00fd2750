// Recorded sessions replayed through Teleskiff's read loop: what Xvnc and x11vnc send in Raw,
// RRE, Hextile, ZRLE, Tight and Tight with JPEG, and x11vnc in Zlib, while a text desktop, a
// scrolling xterm, a static desktop, moving video or a solid colour is on their 1920 x 1080
// display, recorded when first needed. Beside each replay, in the same run: a memcpy of the same
// bytes, plain inflate of the same compressed payloads (Zlib, ZRLE, Tight) and TurboJPEG on the
// same JPEG payloads (Tight with JPEG). The replay reports its rate as a percentage of those
// baselines' rates over the same recording, and its time over theirs goes to the speed goals.
// Every time is CPU time of the working thread. A recording under a megabyte is decoded several
// times in each pass, each time on a fresh engine, and its baselines do their work as many times.

#include "JpegPayloadDecoder.h"
#include "MedianTime.h"
#include "PayloadInflater.h"
#include "ReadLoopReplay.h"
#include "RecordedSessionBenchmarks.h"
#include "RecordedSessions.h"
#include "SpeedGoals.h"
#include "ThreadCpuTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using Server = SessionRecordingRun::Server;
using Workload = RecordingWorkload::Kind;

struct Case {
    Server server;
    Workload workload;
    std::string take;

    std::string subject() const {
        return std::string(SessionRecordingRun::name(server)) + "/" + RecordingWorkload::name(workload) + "/" + take;
    }
    std::string name() const { return "Recorded/" + subject(); }
    int repetitions(const RecordedSessions::Take& take) const {
        return SpeedGoals::repetitionsFor(take.replay.bytes.size());
    }
    bool inflates() const { return take == "zlib" || take == "zrle" || take == "tight" || take == "tight-jpeg"; }
    bool decodesJpeg() const { return take == "tight-jpeg"; }
};

// Median CPU seconds per pass of each baseline, by case and baseline name, for the replay's percentages.
std::map<std::string, double>& baselineSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

const RecordedSessions::Take* takeOrSkip(benchmark::State& state, const Case& recorded) {
    const RecordedSessions::Take& take = RecordedSessions::take(recorded.server, recorded.workload, recorded.take);
    if (!take.problem.empty()) {
        state.SkipWithError(take.problem.c_str());
        return nullptr;
    }
    return &take;
}

// Times `pass`, `repetitions` times over, per iteration; its median lands in baselineSeconds
// under `key`.
void timeBaseline(benchmark::State& state, const std::string& key, int repetitions,
                  const std::function<std::size_t()>& pass) {
    std::vector<double> seconds;
    try {
        for (auto _ : state) {
            const auto start = threadCpuTime();
            for (int repetition = 0; repetition < repetitions; ++repetition) benchmark::DoNotOptimize(pass());
            const std::chrono::duration<double> elapsed = threadCpuTime() - start;
            state.SetIterationTime(elapsed.count());
            seconds.push_back(elapsed.count());
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    if (!seconds.empty()) baselineSeconds()[key] = medianTime(std::move(seconds));
}

void reportStreamFigures(benchmark::State& state, const RecordedSessions::Take& take, int repetitions) {
    const double runs = static_cast<double>(state.iterations()) * repetitions;
    state.SetBytesProcessed(static_cast<std::int64_t>(take.replay.bytes.size() * state.iterations() * repetitions));
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(take.replay.pixels) * runs / 1e6, benchmark::Counter::kIsRate);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(take.replay.frames) * runs, benchmark::Counter::kIsRate);
}

void memcpyBaseline(benchmark::State& state, const Case& recorded) {
    const auto* take = takeOrSkip(state, recorded);
    if (take == nullptr) return;
    const std::vector<std::uint8_t>& bytes = take->replay.bytes;
    std::vector<std::uint8_t> target(bytes.size());
    const int repetitions = recorded.repetitions(*take);
    timeBaseline(state, recorded.name() + "/memcpy", repetitions, [&] {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
        return target.size();
    });
    if (!state.error_occurred()) reportStreamFigures(state, *take, repetitions);
}

// Wire rates are those of the whole recording, so they compare with the replay's directly.
void inflateBaseline(benchmark::State& state, const Case& recorded) {
    const auto* take = takeOrSkip(state, recorded);
    if (take == nullptr) return;
    const std::size_t capacity = std::size_t{take->replay.width} * take->replay.height * 4 + 8192;
    PayloadInflater inflater(take->replay.bytes, take->summary, capacity);
    const bool tight = recorded.take.starts_with("tight");
    if ((tight ? inflater.tightInputBytes() : inflater.zlibInputBytes()) == 0) {
        state.SkipWithError("the server sent no zlib data in this recording");
        return;
    }
    const int repetitions = recorded.repetitions(*take);
    timeBaseline(state, recorded.name() + "/inflate", repetitions,
                 [&] { return tight ? inflater.inflateTightPayloads() : inflater.inflateZlibPayloads(); });
    if (state.error_occurred()) return;
    reportStreamFigures(state, *take, repetitions);
    state.counters["payload MB"] =
        static_cast<double>(tight ? inflater.tightInputBytes() : inflater.zlibInputBytes()) / 1e6;
}

// Every pixel the recording draws written once, in a buffer the framebuffer's size: what any
// decoder must at least do besides its inflate, which for a recording of little more than one
// screenful of flat colour is most of the work.
void fillBaseline(benchmark::State& state, const Case& recorded) {
    const auto* take = takeOrSkip(state, recorded);
    if (take == nullptr) return;
    const std::size_t framebufferBytes = std::size_t{take->replay.width} * take->replay.height * 4;
    std::vector<std::uint8_t> framebuffer(framebufferBytes);
    const std::size_t drawnBytes = static_cast<std::size_t>(take->replay.pixels) * 4;
    const int repetitions = recorded.repetitions(*take);
    timeBaseline(state, recorded.name() + "/fill", repetitions, [&] {
        for (std::size_t done = 0; done < drawnBytes;) {
            const std::size_t piece = std::min(framebufferBytes, drawnBytes - done);
            std::memset(framebuffer.data(), static_cast<int>(done & 0xFF), piece);
            benchmark::ClobberMemory();
            done += piece;
        }
        return drawnBytes;
    });
    if (!state.error_occurred()) reportStreamFigures(state, *take, repetitions);
}

// A recording without JPEG rectangles (a server finds nothing photographic on a static desktop)
// has nothing for TurboJPEG to do: its baseline is that nothing.
void turboJpegBaseline(benchmark::State& state, const Case& recorded) {
    const auto* take = takeOrSkip(state, recorded);
    if (take == nullptr) return;
    JpegPayloadDecoder decoder(take->replay.bytes, take->summary);
    const int repetitions = recorded.repetitions(*take);
    timeBaseline(state, recorded.name() + "/turbojpeg", repetitions, [&] { return decoder.decodeAll(); });
    if (state.error_occurred()) return;
    reportStreamFigures(state, *take, repetitions);
    state.counters["payload MB"] = static_cast<double>(decoder.inputBytes()) / 1e6;
    state.counters["JPEG rects"] = static_cast<double>(take->summary.jpegPayloads.size());
}

// The replay's rate as a percentage of a baseline's over the same recording.
void addPercentage(benchmark::State& state, const char* counter, double replaySeconds, double baseline) {
    if (replaySeconds > 0 && baseline > 0) state.counters[counter] = 100.0 * baseline / replaySeconds;
}

std::string encodingTitle(const std::string& take) {
    static const std::map<std::string, std::string> titles{
        {"raw", "Raw"},   {"rre", "RRE"},     {"hextile", "Hextile"}, {"zlib", "Zlib"},
        {"zrle", "ZRLE"}, {"tight", "Tight"}, {"tight-jpeg", "Tight with JPEG"}};
    const auto found = titles.find(take);
    return found == titles.end() ? take : found->second;
}

// Whether a goal is a time the read loop may take, as a multiple of the baseline's (at most
// `limit`), or a rate it must reach, as a fraction of the baseline's (at least `limit`).
enum class Measure { time, rate };

void recordRatio(const std::string& goal, const Case& recorded, Measure measure, double replaySeconds,
                 double baselineSeconds, double limit, SpeedGoals::Bound bound, int repetitions) {
    if (replaySeconds <= 0 || baselineSeconds <= 0) return;
    const double value = measure == Measure::time ? replaySeconds / baselineSeconds : baselineSeconds / replaySeconds;
    SpeedGoals::record({goal, recorded.subject(), value, limit, bound, repetitions, replaySeconds, baselineSeconds});
}

// The goals: compressed encodings against the inflate they cannot avoid, JPEG rectangles against
// TurboJPEG alone (and, for scale, against TurboJPEG with the inflate of the stream's other
// rectangles), Raw against a memcpy; RRE and Hextile, which have no such baseline, are listed
// against a memcpy for scale.
void recordGoals(const Case& recorded, double replaySeconds, double memcpySeconds, double inflateSeconds,
                 double turboJpegSeconds, double fillSeconds, int repetitions) {
    using SpeedGoals::Bound::atLeast;
    using SpeedGoals::Bound::atMost;
    using SpeedGoals::Bound::none;
    const std::string encoding = encodingTitle(recorded.take);
    if (recorded.decodesJpeg()) {
        recordRatio("Tight with JPEG: read loop / TurboJPEG of its JPEG payloads alone", recorded, Measure::time,
                    replaySeconds, turboJpegSeconds, 1.25, atMost, repetitions);
        if (turboJpegSeconds > 0)
            recordRatio("Tight with JPEG: read loop / (TurboJPEG + inflate of its payloads)", recorded, Measure::time,
                        replaySeconds, inflateSeconds + turboJpegSeconds, 0, none, repetitions);
    } else if (recorded.inflates()) {
        recordRatio(encoding + ": read loop / inflate of its payloads", recorded, Measure::time, replaySeconds,
                    inflateSeconds, 1.3, atMost, repetitions);
        if (inflateSeconds > 0)
            recordRatio(encoding + ": read loop / (inflate + one write of every pixel drawn)", recorded, Measure::time,
                        replaySeconds, inflateSeconds + fillSeconds, 0, none, repetitions);
    } else if (recorded.take == "raw") {
        recordRatio("Raw and CopyRect: memcpy of the same bytes / read loop", recorded, Measure::rate, replaySeconds,
                    memcpySeconds, 0.5, atLeast, repetitions);
    } else {
        recordRatio(encoding + ": memcpy of the same bytes / read loop", recorded, Measure::rate, replaySeconds,
                    memcpySeconds, 0, none, repetitions);
    }
}

void readLoopReplay(benchmark::State& state, const Case& recorded) {
    const auto* take = takeOrSkip(state, recorded);
    if (take == nullptr) return;
    ReadLoopReplay::Options options;
    options.repetitions = recorded.repetitions(*take);
    const double seconds = ReadLoopReplay::run(state, take->replay, options);
    if (state.error_occurred()) return;
    state.counters["rectangles"] = static_cast<double>(take->summary.rectangles);
    const std::map<std::string, double>& baselines = baselineSeconds();
    const auto baseline = [&](const char* name) {
        const auto found = baselines.find(recorded.name() + "/" + name);
        return found == baselines.end() ? 0.0 : found->second;
    };
    addPercentage(state, "% of memcpy", seconds, baseline("memcpy"));
    if (recorded.decodesJpeg()) {
        addPercentage(state, "% of TurboJPEG", seconds, baseline("turbojpeg"));
        addPercentage(state, "% of inflate+TurboJPEG", seconds, baseline("inflate") + baseline("turbojpeg"));
    } else if (recorded.inflates()) {
        addPercentage(state, "% of inflate", seconds, baseline("inflate"));
    }
    recordGoals(recorded, seconds, baseline("memcpy"), baseline("inflate"), baseline("turbojpeg"), baseline("fill"),
                recorded.repetitions(*take));
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Server server : {Server::xvnc, Server::x11vnc}) {
        for (const Workload workload : RecordingWorkload::all()) {
            for (const auto& take : SessionRecordingRun::standardTakes(server, RfbSessionRecorder::thirtyTwoBitFormat()))
                all.push_back({server, workload, take.name});
        }
    }
    return all;
}

// Whether the benchmark filter (a regular expression, or its negation after a '-') selects any
// benchmark of the case.
bool selected(const Case& recorded, const std::string& filter) {
    if (filter.empty() || filter == "all") return true;
    const bool negated = filter.front() == '-';
    const std::regex pattern(negated ? filter.substr(1) : filter);
    for (const char* suffix : {"/MemcpyBaseline", "/InflateBaseline", "/FillBaseline", "/TurboJpegBaseline", "/ReadLoop"}) {
        if (std::regex_search(recorded.name() + suffix, pattern) != negated) return true;
    }
    return false;
}

template <typename Function>
void registerBenchmark(const std::string& name, Function function, const Case& recorded) {
    benchmark::RegisterBenchmark(name.c_str(), function, recorded)->Unit(benchmark::kMillisecond)->UseManualTime();
}

}  // namespace

// Baselines first: the replay reads their times. A baseline is there only when its recording
// gives it something to do (no inflate for a Tight stream of fills alone, no TurboJPEG where
// the server sent no JPEG).
void registerRecordedSessionBenchmarks() {
    const std::string filter = benchmark::GetBenchmarkFilter();
    for (const Case& recorded : cases()) {
        if (!selected(recorded, filter)) continue;
        const std::string name = recorded.name();
        const RecordedSessions::Take& take = RecordedSessions::take(recorded.server, recorded.workload, recorded.take);
        registerBenchmark(name + "/MemcpyBaseline", memcpyBaseline, recorded);
        const bool tight = recorded.take.starts_with("tight");
        const bool inflates = tight ? !take.summary.tightPayloads.empty() : !take.summary.zlibPayloads.empty();
        if (recorded.inflates() && inflates) {
            registerBenchmark(name + "/InflateBaseline", inflateBaseline, recorded);
            if (!recorded.decodesJpeg()) registerBenchmark(name + "/FillBaseline", fillBaseline, recorded);
        }
        if (recorded.decodesJpeg() && !take.summary.jpegPayloads.empty())
            registerBenchmark(name + "/TurboJpegBaseline", turboJpegBaseline, recorded);
        registerBenchmark(name + "/ReadLoop", readLoopReplay, recorded);
    }
}

}  // namespace teleskiff
