// Recorded sessions replayed through Teleskiff's read loop: what Xvnc sends in Raw, RRE,
// Hextile, ZRLE, Tight and Tight with JPEG and what x11vnc sends in Zlib while a text desktop,
// a scrolling xterm or moving video runs on their display, recorded when first needed. Beside
// each replay, in the same run: a memcpy of the same bytes, plain inflate of the same compressed
// payloads (Zlib, ZRLE, Tight) and TurboJPEG on the same JPEG payloads (Tight with JPEG). The
// replay reports its rate as a percentage of those baselines' rates over the same recording.

#include "JpegPayloadDecoder.h"
#include "PayloadInflater.h"
#include "ReadLoopReplay.h"
#include "RecordedSessions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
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

    std::string name() const {
        return std::string("Recorded/") + SessionRecordingRun::name(server) + "/" + RecordingWorkload::name(workload) +
               "/" + take;
    }
    bool inflates() const { return take == "zlib" || take == "zrle" || take == "tight" || take == "tight-jpeg"; }
    bool decodesJpeg() const { return take == "tight-jpeg"; }
};

// Seconds per pass of each baseline, by case and baseline name, for the replay's percentages.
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

// Times `pass` per iteration; its mean lands in baselineSeconds under `key`.
void timeBaseline(benchmark::State& state, const std::string& key, const std::function<std::size_t()>& pass) {
    std::chrono::duration<double> total{0};
    try {
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(pass());
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            state.SetIterationTime(elapsed.count());
            total += elapsed;
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    if (state.iterations() > 0) baselineSeconds()[key] = total.count() / static_cast<double>(state.iterations());
}

void reportStreamFigures(benchmark::State& state, const RecordedSessions::Take& take) {
    const double runs = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(take.replay.bytes.size() * state.iterations()));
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
    timeBaseline(state, recorded.name() + "/memcpy", [&] {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
        return target.size();
    });
    if (!state.error_occurred()) reportStreamFigures(state, *take);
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
    timeBaseline(state, recorded.name() + "/inflate",
                 [&] { return tight ? inflater.inflateTightPayloads() : inflater.inflateZlibPayloads(); });
    if (state.error_occurred()) return;
    reportStreamFigures(state, *take);
    state.counters["payload MB"] =
        static_cast<double>(tight ? inflater.tightInputBytes() : inflater.zlibInputBytes()) / 1e6;
}

void turboJpegBaseline(benchmark::State& state, const Case& recorded) {
    const auto* take = takeOrSkip(state, recorded);
    if (take == nullptr) return;
    if (take->summary.jpegPayloads.empty()) {
        state.SkipWithError("the server sent no JPEG rectangle in this recording");
        return;
    }
    JpegPayloadDecoder decoder(take->replay.bytes, take->summary);
    timeBaseline(state, recorded.name() + "/turbojpeg", [&] { return decoder.decodeAll(); });
    if (state.error_occurred()) return;
    reportStreamFigures(state, *take);
    state.counters["payload MB"] = static_cast<double>(decoder.inputBytes()) / 1e6;
    state.counters["JPEG rects"] = static_cast<double>(take->summary.jpegPayloads.size());
}

// The replay's rate as a percentage of a baseline's over the same recording.
void addPercentage(benchmark::State& state, const char* counter, double replaySeconds, double baseline) {
    if (replaySeconds > 0 && baseline > 0) state.counters[counter] = 100.0 * baseline / replaySeconds;
}

void readLoopReplay(benchmark::State& state, const Case& recorded) {
    const auto* take = takeOrSkip(state, recorded);
    if (take == nullptr) return;
    const double seconds = ReadLoopReplay::run(state, take->replay);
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
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Workload workload : {Workload::text, Workload::scroll, Workload::video}) {
        for (const char* take : {"raw", "rre", "hextile", "zrle", "tight", "tight-jpeg"})
            all.push_back({Server::xvnc, workload, take});
        all.push_back({Server::x11vnc, workload, "zlib"});
    }
    return all;
}

// Baselines first: the replay reads their times.
bool registerCases() {
    for (const Case& recorded : cases()) {
        const std::string name = recorded.name();
        benchmark::RegisterBenchmark((name + "/MemcpyBaseline").c_str(), memcpyBaseline, recorded)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        if (recorded.inflates()) {
            benchmark::RegisterBenchmark((name + "/InflateBaseline").c_str(), inflateBaseline, recorded)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
        if (recorded.decodesJpeg()) {
            benchmark::RegisterBenchmark((name + "/TurboJpegBaseline").c_str(), turboJpegBaseline, recorded)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
        benchmark::RegisterBenchmark((name + "/ReadLoop").c_str(), readLoopReplay, recorded)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    return true;
}

const bool registered = registerCases();

}  // namespace
}  // namespace teleskiff
