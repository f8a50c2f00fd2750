// Cinebrook's playlist tree over a library of 100,000 items: selecting a folder that holds 200
// playlists in 4 nested levels of folders (each item in one playlist), from the selection to
// the filtered arrangement of the item list, p50 and p95 in ms; beside it, selecting one
// playlist of 500 items the same way. Each selection starts from the whole library.
#include "AlertPresenter.h"
#include "Cinebrook_AppDelegate.h"
#include "MainInterface.h"
#include "RecordKeys.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
namespace keys = cinebrook::recordKeys;

constexpr int libraryItems = 100000;
// Folders per folder on each level below the top folder, then playlists per innermost folder:
// 5 x 5 x 2 folders, 4 playlists each, 200 playlists of 500 items.
constexpr int foldersPerLevel[] = {5, 5, 2};
constexpr int playlistsPerFolder = 4;

QTemporaryDir& scratch() {
    static QTemporaryDir folder;
    return folder;
}

class AnsweringFirstButton : public cinebrook::AlertPresenter {
public:
    int runModal(const cinebrook::Alert&) override { return cinebrook::firstButtonAnswer; }
};

class PlaylistLibrary {
public:
    static PlaylistLibrary& shared() {
        static PlaylistLibrary library;
        return library;
    }
    cinebrook::PlaylistOutlineView& tree() { return interface_.olvPlaylist(); }
    cinebrook::ArrayController& filelist() { return interface_.filelistArrayController(); }
    const ObjectRef& topFolder() const { return topFolder_; }
    const ObjectRef& onePlaylist() const { return playlists_.front(); }

private:
    PlaylistLibrary() {
        ObjectContext& context = *interface_.appDelegate().managedObjectContext();
        topFolder_ = node(context, "Top", true, nullptr, 1);
        std::vector<ObjectRef> level{topFolder_};
        for (int count : foldersPerLevel) {
            std::vector<ObjectRef> next;
            for (const ObjectRef& parent : level)
                for (int index = 1; index <= count; ++index) next.push_back(node(context, "Folder", true, parent, index));
            level = std::move(next);
        }
        for (const ObjectRef& parent : level)
            for (int index = 1; index <= playlistsPerFolder; ++index)
                playlists_.push_back(node(context, "Playlist", false, parent, index));
        for (int number = 0; number < libraryItems; ++number) {
            ObjectRef item = context.insertObject(keys::filelist);
            item->setValue(keys::uniqueId, QStringLiteral("%1").arg(number + 1, 8, 10, QLatin1Char('0')));
            item->setValue(keys::title, QStringLiteral("Item %1").arg(number));
            item->addRelatedObject(keys::rltPlaylist, playlists_[static_cast<std::size_t>(number) % playlists_.size()]);
        }
        context.processPendingChanges();
        interface_.mainWindow().resize(1000, 700);
        interface_.mainWindow().show();
        QApplication::processEvents();
    }

    ObjectRef node(ObjectContext& context, const char* title, bool isFolder, const ObjectRef& parent, int index) {
        ObjectRef record = context.insertObject(keys::playlist);
        record->setValue(keys::uniqueId, QStringLiteral("%1").arg(++nodes_, 8, 10, QLatin1Char('0')));
        record->setValue(keys::title, QString::fromLatin1(title));
        record->setValue(keys::isFolder, isFolder);
        record->setValue(keys::index, index);
        record->setRelatedObject(keys::parent, parent);
        return record;
    }

    AnsweringFirstButton alerts_;
    cinebrook::MainInterface interface_{alerts_};
    ObjectRef topFolder_;
    std::vector<ObjectRef> playlists_;
    int nodes_ = 0;
};

double nearestRankPercentile(std::vector<double> samples, double percent) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::max(1.0, std::ceil(percent / 100.0 * static_cast<double>(samples.size()))));
    return samples[std::min(rank, samples.size()) - 1];
}

// The tree's "show in playlist" path: the row selected and its playlists handed to the main
// window, which filters and arranges the items before the call returns.
void measureSelection(benchmark::State& state, const ObjectRef& node) {
    PlaylistLibrary& library = PlaylistLibrary::shared();
    std::vector<double> samplesMs;
    for (auto _ : state) {
        state.PauseTiming();
        library.tree().showItem(nullptr);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        library.tree().showItem(node);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        samplesMs.push_back(elapsed.count());
    }
    state.counters["p50_ms"] = nearestRankPercentile(samplesMs, 50);
    state.counters["p95_ms"] = nearestRankPercentile(samplesMs, 95);
    state.counters["shown"] = static_cast<double>(library.filelist().arrangedObjects().size());
}

void BM_SelectFolderOf200Playlists(benchmark::State& state) { measureSelection(state, PlaylistLibrary::shared().topFolder()); }
void BM_SelectOnePlaylist(benchmark::State& state) { measureSelection(state, PlaylistLibrary::shared().onePlaylist()); }

BENCHMARK(BM_SelectFolderOf200Playlists)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_SelectOnePlaylist)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    // The store and preferences live in the scratch folder, not the user's.
    const std::string base = scratch().path().toStdString();
    ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    cinebrook::Cinebrook_AppDelegate::setupDefaults();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
