// Importing 200 movie files (hard links to one small movie, so each is its own path) into an
// empty library and into one of 100,000 items, in items per second; and the import's phases
// apart: probing the paths (walk, duplicate look-up, the movie layer's open), making the records
// with their thumbnails, and making the thumbnails alone for the same 200 items.

#include "AlertPresenter.h"
#include "Cinebrook_AppDelegate.h"
#include "CommandResult.h"
#include "FileItemManager.h"
#include "ItemIdentifier.h"
#include "ManagedObject.h"
#include "TBArrayController.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"
#include "ViewLog.h"
#include "ViewProcStatus.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int filesPerImport = 200;

QTemporaryDir& scratch() {
    static QTemporaryDir folder;
    return folder;
}

QString storeFolder() { return cinebrook::userDefaultsExtension_::getAppSupportFolderPath(); }

// 200 names for one 2 s, 320x240 movie.
const QStringList& moviePaths() {
    static const QStringList paths = [] {
        const std::string movie = scratch().filePath("movie.mp4").toStdString();
        const auto result = platform::testpeers::runCommand(
            {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
             "testsrc=duration=2:size=320x240:rate=25", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
             "yuv420p", movie},
            std::chrono::minutes(2));
        if (result.exitStatus != 0) throw std::runtime_error("ffmpeg failed: " + result.output);
        const QString folder = scratch().filePath("drop");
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
    cinebrook::ViewProcStatus viewProcStatus_;
    cinebrook::FileItemManager manager_{records_, delegate_, viewLog_, viewProcStatus_, alerts_};
};

void countItems(benchmark::State& state) {
    state.counters["items/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * filesPerImport), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == 0 ? "empty library" : "library of 100,000");
}

void BM_ImportWhole(benchmark::State& state) {
    const QStringList& paths = moviePaths();
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<Library>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        if (!library->manager().importItemWithFilePaths(paths, nullptr, 0)) throw std::runtime_error("refused");
        state.PauseTiming();
        if (library->newItems().size() != static_cast<std::size_t>(filesPerImport)) throw std::runtime_error("items missing");
        library.reset();
        state.ResumeTiming();
    }
    countItems(state);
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
    const std::vector<platform::objectstore::ObjectRef> items = library.manager().insertFilelistWithFilePaths(moviePaths());
    for (auto _ : state) library.manager().createItemThumbsImageWithItems(items);
    countItems(state);
}

void bothLibraries(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(0)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_ImportWhole)->Apply(bothLibraries);
BENCHMARK(BM_PhaseProbe)->Apply(bothLibraries);
BENCHMARK(BM_PhaseRecordsWithThumbnails)->Apply(bothLibraries);
BENCHMARK(BM_PhaseThumbnailsAlone)->Apply(bothLibraries);

}  // namespace

int main(int argc, char** argv) {
    // The store, thumbnails and preferences live in the scratch folder, not the user's.
    const std::string base = scratch().path().toStdString();
    ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    cinebrook::Cinebrook_AppDelegate::setupDefaults();
    {
        // The first import pays for loading the codecs and making the thumbs folder; keep that
        // out of the first figure.
        Library warmUp(0);
        warmUp.manager().importItemWithFilePaths({moviePaths().front()}, nullptr, 0);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
