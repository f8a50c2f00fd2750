// Cinebrook's information panel over a library of 100,000 items: filling it from a selection
// of 1, 1,000 and 100,000 items (one pass over the items, titles for the first 50 only), p50
// and p95 in ms; beside each, the baseline of taking the same selection from the shared
// controller, which any filling starts with.
#include "AlertPresenter.h"
#include "ArrayController.h"
#include "CinebrookBench.h"
#include "Cinebrook_AppDelegate.h"
#include "MainInterface.h"
#include "RecordKeys.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <numeric>
#include <vector>

namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
namespace keys = cinebrook::recordKeys;

// One hundred thousand items, which is also the largest selection argument, so Arg(libraryItems)
// selects the whole library.
constexpr int libraryItems = 100000;
// Folder number is the item number divided by 200 with integer division, so items 0 to 199 share
// folder-0 and item 450 lands in folder-2.
constexpr int itemsPerFolder = 200;

// Gives every alert the first button's answer at once, so no modal dialog can stall a timed run.
class AnsweringFirstButton : public cinebrook::AlertPresenter {
public:
    int runModal(const cinebrook::Alert&) override { return cinebrook::firstButtonAnswer; }
};

class ItemInfoLibrary {
public:
    // A function-local static builds the 100,000 items once, on the first call, and every
    // benchmark and argument after that reuses them, so the setup stays outside each timed loop.
    static ItemInfoLibrary& shared() {
        static ItemInfoLibrary library;
        return library;
    }
    cinebrook::MainInterface& interface() { return interface_; }
    // Selects indexes 0 to count-1: a count of 3 gives {0, 1, 2}.
    void selectFirst(int count) {
        std::vector<int> indexes(static_cast<std::size_t>(count));
        std::iota(indexes.begin(), indexes.end(), 0);
        interface_.filelistArrayController().setSelectionIndexes(indexes);
    }

private:
    ItemInfoLibrary() {
        ObjectContext& context = *interface_.appDelegate().managedObjectContext();
        for (int number = 0; number < libraryItems; ++number) {
            ObjectRef item = context.insertObject(keys::filelist);
            // Unique ids are zero-padded to eight digits: item 0 gets "00000001". Label colours
            // cycle through 0 to 7, and play times run from 60 to 3659.
            item->setValue(keys::uniqueId, QStringLiteral("%1").arg(number + 1, 8, 10, QLatin1Char('0')));
            item->setValue(keys::title, QStringLiteral("Item %1").arg(number));
            item->setValue(keys::filePath, QStringLiteral("/media/folder-%1/item-%2.mp4").arg(number / itemsPerFolder).arg(number));
            item->setValue(keys::labelColorNo, number % 8);
            item->setValue(keys::playTime, 60 + number % 3600);
        }
        // The inserts are processed once here, before any benchmark selects from the library.
        context.processPendingChanges();
    }

    // alerts_ must stay declared before interface_, because members are built in declaration order
    // and interface_ is built from alerts_.
    AnsweringFirstButton alerts_;
    cinebrook::MainInterface interface_{alerts_};
};

// The selection is set before the loop. Each iteration is then timed alone with steady_clock, and
// the samples go to countPercentiles.
template <typename Work>
void measure(benchmark::State& state, Work work) {
    ItemInfoLibrary& library = ItemInfoLibrary::shared();
    library.selectFirst(static_cast<int>(state.range(0)));
    std::vector<double> samplesMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work(library);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        samplesMs.push_back(elapsed.count());
    }
    CinebrookBench::countPercentiles(state, samplesMs);
}

void BM_FillInformationPanel(benchmark::State& state) {
    measure(state, [&](ItemInfoLibrary& library) {
        // A falsy result from createItemInfo marks the run as failed instead of timing an empty
        // panel.
        if (!library.interface().viewItemInfo().createItemInfo()) state.SkipWithError("the panel was not filled");
    });
}

void BM_BaselineTakeSelection(benchmark::State& state) {
    measure(state, [](ItemInfoLibrary& library) {
        // DoNotOptimize keeps the returned selection, so the call cannot be dropped.
        benchmark::DoNotOptimize(library.interface().filelistArrayController().selectedObjects());
    });
}

// Exactly 20 iterations per argument, so each percentile rests on 20 samples.
BENCHMARK(BM_FillInformationPanel)->Arg(1)->Arg(1000)->Arg(libraryItems)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BaselineTakeSelection)->Arg(1)->Arg(1000)->Arg(libraryItems)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    return CinebrookBench::runBenchmarks(argc, argv, CinebrookBench::Application::Widgets,
                                         [] { cinebrook::Cinebrook_AppDelegate::setupDefaults(); });
}
