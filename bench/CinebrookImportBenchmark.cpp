// Importing 200 movie files (hard links to one small movie, so each is its own path) into an
// empty library and into one of 100,000 items, in items per second; and the import's phases
// apart: probing the paths (walk, duplicate look-up, the movie layer's open), making the records
// with their thumbnails, and making the thumbnails alone for the same 200 items.
//
// Each run that uses the workers is measured twice in the same process: on every core the
// process may use, and single-threaded (everything on the main thread, as before the workers).
// The whole import also reports how the main thread answers meanwhile (a 5 ms timer on it: the
// gaps between its ticks, the wait before the first and after the last included) and how far
// the progress window's count is behind the work (from the n-th thumbnail being moved into
// place to the window first showing a count of n). The program then runs itself again pinned to two
// cores with taskset, and each process ends with its figures beside their floors.

#include "AlertPresenter.h"
#include "CinebrookBench.h"
#include "Cinebrook_AppDelegate.h"
#include "FileItemManager.h"
#include "ItemIdentifier.h"
#include "ManagedObject.h"
#include "TBArrayController.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"
#include "ViewLog.h"
#include "ViewProcStatus.h"

#include "ImportWorkerPool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int filesPerImport = 200;

QString storeFolder() { return cinebrook::userDefaultsExtension_::getAppSupportFolderPath(); }

// 200 names for one 2 s, 320x240 movie.
const QStringList& moviePaths() {
    static const QStringList paths = [] {
        const std::string movie = CinebrookBench::scratchPath(QStringLiteral("movie.mp4"));
        std::vector<std::string> making = CinebrookBench::ffmpegFromTestSource("testsrc=duration=2:size=320x240:rate=25");
        for (const std::string& argument : CinebrookBench::h264Arguments()) making.push_back(argument);
        making.push_back(movie);
        CinebrookBench::runOrThrow(making);
        const QString folder = CinebrookBench::scratch().filePath(QStringLiteral("drop"));
        QDir().mkpath(folder);
        QStringList made;
        for (int index = 0; index < filesPerImport; ++index) {
            const QString path = QStringLiteral("%1/%2.mp4").arg(folder).arg(index);
            std::filesystem::create_hard_link(movie, path.toStdString());
            made.append(path);
        }
        return made;
    }();
    return paths;
}

using Clock = std::chrono::system_clock;  // the clock file times are kept in

// The progress window, noting when it showed each count.
class TimedProgressWindow : public cinebrook::ViewProcStatus {
public:
    void updateProcStatus(int procCount, const QString& targetName) override {
        cinebrook::ViewProcStatus::updateProcStatus(procCount, targetName);
        shownAt_.emplace(procCount, Clock::now());  // the first time each count was shown
    }
    std::map<int, Clock::time_point>& shownAt() { return shownAt_; }

private:
    std::map<int, Clock::time_point> shownAt_;
};

class SilentAlerts : public cinebrook::AlertPresenter {
public:
    int runModal(const cinebrook::Alert& /*alert*/) override { return cinebrook::firstButtonAnswer; }
};

// A fresh store with `librarySize` items whose files lie elsewhere, and the import manager.
class Library {
public:
    explicit Library(int librarySize) {
        QDir(storeFolder()).removeRecursively();
        cinebrook::userDefaultsExtension_::setDefaultIntValue(0, QStringLiteral("optUniqueNoForFlist"));
        records_.setAppDelegate(&delegate_);
        auto* context = delegate_.managedObjectContext();
        for (int index = 1; index <= librarySize; ++index) {
            const auto item = context->insertObject(u"filelist");
            item->setValue(u"filePath", QStringLiteral("/library/%1.mp4").arg(index));
            item->setValue(u"uniqueId", cinebrook::formatItemIdentifier(index));
        }
        context->processPendingChanges();
    }
    cinebrook::FileItemManager& manager() { return manager_; }
    TimedProgressWindow& progressWindow() { return viewProcStatus_; }
    std::vector<platform::objectstore::ObjectRef> newItems() {
        std::vector<platform::objectstore::ObjectRef> found;
        for (const auto& item : records_.getAllObjects(QStringLiteral("filelist")))
            if (!item->stringValue(u"filePath").startsWith(u"/library/")) found.push_back(item);
        return found;
    }

private:
    SilentAlerts alerts_;
    cinebrook::Cinebrook_AppDelegate delegate_{alerts_};
    cinebrook::TBArrayController records_;
    cinebrook::ViewLog viewLog_;
    TimedProgressWindow viewProcStatus_;
    cinebrook::FileItemManager manager_{records_, delegate_, viewLog_, viewProcStatus_, alerts_};
};

constexpr int singleThreaded = 0;
constexpr int allCores = 1;

int coreCount() { return cinebrook::ImportWorkerPool::availableCores(); }

QString workersText(int workers) {
    return workers == singleThreaded ? QStringLiteral("single-threaded") : QStringLiteral("%1 cores").arg(coreCount());
}

void useWorkers(int workers) {
    cinebrook::ImportWorkerPool::shared().setThreadCount(workers == singleThreaded ? 0 : coreCount());
}

// The figures the summary prints, by what was measured.
struct Figures {
    double itemsPerSecond = 0;
    double mainThreadGapP95 = 0;
    double mainThreadGapMax = 0;
    double progressLagP95 = 0;
    double progressLagMax = 0;
};
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> byRun;
    return byRun;
}

std::string runName(const char* phase, int librarySize, int workers) {
    return std::string(phase) + ", " + (librarySize == 0 ? "empty library" : "library of 100,000") + ", " +
           workersText(workers).toStdString();
}

void countItems(benchmark::State& state) {
    state.counters["items/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * filesPerImport), benchmark::Counter::kIsRate);
    const int workers = state.range(1) == allCores ? allCores : singleThreaded;
    state.SetLabel((state.range(0) == 0 ? "empty library, " : "library of 100,000, ") + workersText(workers).toStdString());
}

// Ticks of a timer on the main thread while an import runs: how long the thread kept it waiting.
class MainThreadTicks {
public:
    MainThreadTicks() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void stop() {
        timer_.stop();
        tick();
    }
    const std::vector<double>& gapsMs() const { return gaps_; }

private:
    void tick() {
        const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        gaps_.push_back(now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    std::vector<double> gaps_;
};

// When the thumbnail was moved into place, the last step of its file's work: the rename sets
// the file's change time (its modification time is older, from before the write was synced).
Clock::time_point renameTime(const QString& path) {
    struct stat status {};
    if (::stat(path.toLocal8Bit().constData(), &status) != 0) return {};
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(status.st_ctim.tv_sec) +
                                                                          std::chrono::nanoseconds(status.st_ctim.tv_nsec)));
}

// How far the count was behind the work: for the n-th thumbnail moved into place (in time
// order), from then until the progress window first showed a count of n or more.
void collectProgressLags(Library& library, std::vector<double>& lagsMs) {
    std::vector<Clock::time_point> written;
    for (const auto& item : library.newItems()) {
        const Clock::time_point at = renameTime(cinebrook::thumbsExtension_::getThumbsImagePath(item->stringValue(u"uniqueId")));
        if (at == Clock::time_point{}) throw std::runtime_error("thumbnail missing");
        written.push_back(at);
    }
    std::sort(written.begin(), written.end());
    const auto& shownAt = library.progressWindow().shownAt();
    for (std::size_t index = 0; index < written.size(); ++index) {
        const auto shown = shownAt.lower_bound(static_cast<int>(index + 1));
        if (shown == shownAt.end()) throw std::runtime_error("count never shown");
        lagsMs.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(shown->second - written[index]).count()));
    }
}

void BM_ImportWhole(benchmark::State& state) {
    const QStringList& paths = moviePaths();
    const int librarySize = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    useWorkers(workers);
    MainThreadTicks ticks;
    std::vector<double> lagsMs;
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<Library>(librarySize);
        ticks.start();
        state.ResumeTiming();
        if (!library->manager().importItemWithFilePaths(paths, nullptr, 0)) throw std::runtime_error("refused");
        state.PauseTiming();
        ticks.stop();
        if (library->newItems().size() != static_cast<std::size_t>(filesPerImport)) throw std::runtime_error("items missing");
        collectProgressLags(*library, lagsMs);
        library.reset();
        state.ResumeTiming();
    }
    countItems(state);
    Figures& measured = figures()[runName("whole import", librarySize, workers)];
    measured.mainThreadGapP95 = CinebrookBench::nearestRankPercentile(ticks.gapsMs(), 95);
    measured.mainThreadGapMax = CinebrookBench::nearestRankPercentile(ticks.gapsMs(), 100);
    measured.progressLagP95 = CinebrookBench::nearestRankPercentile(lagsMs, 95);
    measured.progressLagMax = CinebrookBench::nearestRankPercentile(lagsMs, 100);
    state.counters["main gap p95 ms"] = measured.mainThreadGapP95;
    state.counters["progress lag max ms"] = measured.progressLagMax;
}

void BM_PhaseProbe(benchmark::State& state) {
    const QStringList& paths = moviePaths();
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<Library>(static_cast<int>(state.range(0)));  // the visit count starts at 0
        state.ResumeTiming();
        bool isErr = false;
        if (library->manager().getImportFilePaths(paths, isErr).size() != filesPerImport) throw std::runtime_error("lost paths");
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    countItems(state);
}

void BM_PhaseRecordsWithThumbnails(benchmark::State& state) {
    const QStringList& paths = moviePaths();
    useWorkers(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<Library>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(library->manager().insertFilelistWithFilePaths(paths));
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    countItems(state);
}

void BM_PhaseThumbnailsAlone(benchmark::State& state) {
    Library library(static_cast<int>(state.range(0)));
    useWorkers(static_cast<int>(state.range(1)));
    const std::vector<platform::objectstore::ObjectRef> items = library.manager().insertFilelistWithFilePaths(moviePaths());
    for (auto _ : state) library.manager().createItemThumbsImageWithItems(items);
    countItems(state);
}

void bothLibraries(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgsProduct({{0, 100000}, {allCores, singleThreaded}})->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

void bothLibrariesOnTheMainThread(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgsProduct({{0, 100000}, {singleThreaded}})->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_ImportWhole)->Apply(bothLibraries);
BENCHMARK(BM_PhaseProbe)->Apply(bothLibrariesOnTheMainThread);
BENCHMARK(BM_PhaseRecordsWithThumbnails)->Apply(bothLibraries);
BENCHMARK(BM_PhaseThumbnailsAlone)->Apply(bothLibraries);

// Keeps the rate of each whole import as the benchmark library reports it.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items/s");
            if (rate == run.counters.end() || run.benchmark_name().rfind("BM_ImportWhole", 0) != 0) continue;
            // BM_ImportWhole/<library size>/<workers>/...
            const QStringList parts = QString::fromStdString(run.benchmark_name()).split(QLatin1Char('/'));
            if (parts.size() < 3) continue;
            const bool large = parts[1] != QStringLiteral("0");
            const bool threaded = parts[2] == QString::number(allCores);
            figures()[runName("whole import", large ? 100000 : 0, threaded ? allCores : singleThreaded)].itemsPerSecond =
                rate->second.value;
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
};

void printLine(const std::string& figure, double measured, const std::string& beside, const char* floorText, bool met) {
    std::printf("  %-58s %9.1f   %-28s %-14s %s\n", figure.c_str(), measured, beside.c_str(), floorText, met ? "met" : "missed");
}

// Each figure of the whole import beside its single-threaded baseline and its floor.
void printSummary() {
    const int cores = coreCount();
    const double filesFloor = cores >= 8 ? 500 : cores == 2 ? 150 : 0;
    std::printf("\nImport goals on %d cores (%d files per import):\n", cores, filesPerImport);
    for (const int librarySize : {0, 100000}) {
        const Figures& threaded = figures()[runName("whole import", librarySize, allCores)];
        const Figures& single = figures()[runName("whole import", librarySize, singleThreaded)];
        const std::string where = librarySize == 0 ? "empty library" : "library of 100,000";
        char beside[64];
        std::snprintf(beside, sizeof beside, "single-threaded %.1f", single.itemsPerSecond);
        if (filesFloor > 0)
            printLine("files/s, " + where, threaded.itemsPerSecond, beside, filesFloor >= 500 ? ">= 500" : ">= 150",
                      threaded.itemsPerSecond >= filesFloor);
        else
            std::printf("  %-58s %9.1f   %s (no floor for %d cores)\n", ("files/s, " + where).c_str(), threaded.itemsPerSecond, beside, cores);
        std::snprintf(beside, sizeof beside, "single-threaded %.1f", single.mainThreadGapP95);
        printLine("main thread answers, p95 ms, " + where, threaded.mainThreadGapP95, beside, "<= 50", threaded.mainThreadGapP95 <= 50);
        std::snprintf(beside, sizeof beside, "max %.1f", threaded.mainThreadGapMax);
        std::printf("  %-58s %9.1f   %s\n", ("main thread answers, max ms, " + where).c_str(), threaded.mainThreadGapMax, beside);
        std::snprintf(beside, sizeof beside, "p95 %.1f", threaded.progressLagP95);
        printLine("progress count behind the work, max ms, " + where, threaded.progressLagMax, beside, "<= 100",
                  threaded.progressLagMax <= 100);
    }
    std::fflush(stdout);
}

// The first two cores this process may run on, as taskset names them ("2,3"): a run started on
// some of the machine's cores keeps its two-core run among them.
QString firstTwoAllowedCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return QStringLiteral("0,1");
    QStringList cores;
    for (int core = 0; core < CPU_SETSIZE && cores.size() < 2; ++core)
        if (CPU_ISSET(core, &allowed)) cores.append(QString::number(core));
    return cores.join(QLatin1Char(','));
}

// The same benchmarks again in a child pinned to two cores, its output following this one's.
int runPinnedToTwoCores(int argc, char** argv) {
    if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty()) {
        std::printf("\ntaskset not found: no figures on two cores\n");
        return 0;
    }
    QStringList arguments{QStringLiteral("-c"), firstTwoAllowedCores(), QString::fromLocal8Bit(argv[0])};
    for (int index = 1; index < argc; ++index) arguments.append(QString::fromLocal8Bit(argv[index]));
    std::printf("\nThe same, pinned to two cores (%s):\n", qPrintable(arguments[1]));
    std::fflush(stdout);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CINEBROOK_IMPORT_BENCHMARK_PINNED"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("taskset"), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) return 1;
    return child.exitCode();
}

}  // namespace

int main(int argc, char** argv) {
    // The store, thumbnails and preferences live in the scratch folder, not the user's.
    ::setenv("XDG_DATA_HOME", CinebrookBench::scratchPath(QStringLiteral("data")).c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", CinebrookBench::scratchPath(QStringLiteral("config")).c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    cinebrook::Cinebrook_AppDelegate::setupDefaults();
    {
        // The first import pays for loading the codecs and making the thumbs folder; keep that
        // out of the first figure.
        Library warmUp(0);
        warmUp.manager().importItemWithFilePaths({moviePaths().front()}, nullptr, 0);
    }
    const bool pinned = std::getenv("CINEBROOK_IMPORT_BENCHMARK_PINNED") != nullptr;
    std::vector<char*> originalArguments(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary();
    if (pinned) return 0;
    return runPinnedToTwoCores(static_cast<int>(originalArguments.size()), originalArguments.data());
}
