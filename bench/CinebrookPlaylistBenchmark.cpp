// Cinebrook's playlist tree over a library of 100,000 items: selecting a folder that holds 200
// playlists in 4 nested levels of folders (each item in one playlist), from the selection to
// the filtered arrangement of the item list, p50 and p95 in ms; beside it, selecting one
// playlist of 500 items the same way. Each selection starts from the whole library.
#include "AlertPresenter.h"
#include "CinebrookBench.h"
#include "Cinebrook_AppDelegate.h"
#include "MainInterface.h"
#include "RecordKeys.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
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
    CinebrookBench::countPercentiles(state, samplesMs);
    state.counters["shown"] = static_cast<double>(library.filelist().arrangedObjects().size());
}

void BM_SelectFolderOf200Playlists(benchmark::State& state) { measureSelection(state, PlaylistLibrary::shared().topFolder()); }
void BM_SelectOnePlaylist(benchmark::State& state) { measureSelection(state, PlaylistLibrary::shared().onePlaylist()); }

BENCHMARK(BM_SelectFolderOf200Playlists)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_SelectOnePlaylist)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    return CinebrookBench::runBenchmarks(argc, argv, CinebrookBench::Application::Widgets,
                                         [] { cinebrook::Cinebrook_AppDelegate::setupDefaults(); });
}
